#pragma once
// The protocol class of each analyser model. They differ only in their command
// set (AnalyserModels.cpp); CKyrModelProtocol runs them all.
#include "devices/CKyrModelProtocol.h"

#include <memory>
#include <string>

// "VX-250"
class CKyrVX250Protocol final : public CKyrModelProtocol {
public:
    CKyrVX250Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VX-210" (always operated by hand)
class CKyrVX210Protocol final : public CKyrModelProtocol {
public:
    CKyrVX210Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VB-610", "VB-610MF"
class CKyrVB610Protocol final : public CKyrModelProtocol {
public:
    CKyrVB610Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VB-620", "VS-430"
class CKyrVB620Protocol final : public CKyrModelProtocol {
public:
    CKyrVB620Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VS-440"
class CKyrVS440Protocol final : public CKyrModelProtocol {
public:
    CKyrVS440Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VD-530MF"
class CKyrVD530Protocol final : public CKyrModelProtocol {
public:
    CKyrVD530Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VD-560"
class CKyrVD560Protocol final : public CKyrModelProtocol {
public:
    CKyrVD560Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VM-810MF", "VM-810ST"
class CKyrVM810Protocol final : public CKyrModelProtocol {
public:
    CKyrVM810Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VM-890"
class CKyrVM890Protocol final : public CKyrModelProtocol {
public:
    CKyrVM890Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VM-890MF-PLUS"
class CKyrVM890PlusProtocol final : public CKyrModelProtocol {
public:
    CKyrVM890PlusProtocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VM-870"
class CKyrVM870Protocol final : public CKyrModelProtocol {
public:
    CKyrVM870Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// "VM-850"
class CKyrVM850Protocol final : public CKyrModelProtocol {
public:
    CKyrVM850Protocol(CKyrCompleteVavovuTest* test, int controlMode);
};

// The protocol object for an analyser model name, not yet started; null for a
// name no class serves. The measurement dialog passes ProtocolControlMode::Manual
// for "VX-210", whose analyser is always operated by hand.
std::unique_ptr<CKyrBaseProtocol> CreateProtocolForModel(const std::string& modelName,
                                                         CKyrCompleteVavovuTest* test,
                                                         int controlMode);

// The command set of an analyser model name; null for a name no class serves.
const devices::ModelCommandSet* CommandSetOfModel(const std::string& modelName);
