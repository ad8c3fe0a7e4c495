/*
 * Reads, stores and removes secrets in the desktop keyring through libsecret's blocking calls,
 * each secret keyed by one string attribute "name" under a fixed schema. IfAvailable must succeed
 * before a store is made: it checks for a session bus and then makes a probe lookup. Get, Set and
 * Remove record the last failure's text in error_ and report failure through their return value.
 */
#include "platform/KeyringSecretStore.h"

#include <cstdlib>
#include <libsecret/secret.h>

namespace platform {
namespace {

// Built once on first call; the entry with a null name ends the attribute list.
const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.nimbara.Secret", SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Takes ownership of the GError and frees it, so callers must not touch it afterwards.
std::string TakeError(GError* error) {
    std::string text = error && error->message ? error->message : "keyring error";
    if (error) g_error_free(error);
    return text;
}

}  // namespace

std::shared_ptr<KeyringSecretStore> KeyringSecretStore::IfAvailable() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    GError* error = nullptr;
    // A lookup that finds no item returns null without an error, so only an error marks the
    // keyring as unusable.
    gchar* probe = secret_password_lookup_sync(Schema(), nullptr, &error, "name", "probe", nullptr);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    secret_password_free(probe);
    return std::make_shared<KeyringSecretStore>();
}

std::optional<std::string> KeyringSecretStore::Get(const std::string& name) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
    if (error) {
        error_ = TakeError(error);
        return std::nullopt;
    }
    // No error and no value means no secret of that name exists.
    if (!value) return std::nullopt;
    std::string result = value;
    secret_password_free(value);
    return result;
}

bool KeyringSecretStore::Set(const std::string& name, const std::string& value) {
    GError* error = nullptr;
    const std::string label = "Nimbara " + name;
    // libsecret replaces an item whose attributes match, so storing a name again overwrites its
    // value.
    secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                               nullptr, &error, "name", name.c_str(), nullptr);
    if (!error) return true;
    error_ = TakeError(error);
    return false;
}

bool KeyringSecretStore::Remove(const std::string& name) {
    GError* error = nullptr;
    // Finding nothing to clear is not an error, so this also returns true.
    secret_password_clear_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
    if (!error) return true;
    error_ = TakeError(error);
    return false;
}

}  // namespace platform
