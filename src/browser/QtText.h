#pragma once
// UTF-8 text of the records to and from Qt's strings.
#include <QString>

#include <string>

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }
