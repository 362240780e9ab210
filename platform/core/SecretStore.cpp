#include "platform/core/SecretStore.h"

// Before any Qt header: glib names a field "signals", which Qt defines as a word.
#include <libsecret/secret.h>

#include "platform/core/AnsiCodec.h"

namespace plat {

std::optional<std::string> MemorySecretStore::Lookup(
    std::string_view server, std::string_view account) {
    if (!available_) {
        return std::nullopt;
    }
    auto it = entries_.find({ std::string(server), std::string(account) });
    if (it == entries_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool MemorySecretStore::Store(
    std::string_view server, std::string_view account, std::string_view secret) {
    if (!available_) {
        return false;
    }
    entries_[{ std::string(server), std::string(account) }] = std::string(secret);
    return true;
}

bool MemorySecretStore::Remove(std::string_view server, std::string_view account) {
    if (!available_) {
        return false;
    }
    entries_.erase({ std::string(server), std::string(account) });
    return true;
}

namespace {

const SecretSchema* PasswordSchema() {
    static const SecretSchema schema = {
        "org.vantorelle.Quov.Password",
        SECRET_SCHEMA_NONE,
        {
            { "server", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// Attribute values must be NUL-terminated; a NUL inside a name cannot be filed.
bool HasNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Server and account come in the code page's bytes; the service takes UTF-8 only.
std::string Attribute(std::string_view text) {
    return AnsiCodec::ToUnicode(text).toStdString();
}

} // namespace

std::optional<std::string> LibSecretStore::Lookup(
    std::string_view server, std::string_view account) {
    if (HasNul(server) || HasNul(account)) {
        return std::nullopt;
    }
    const std::string s = Attribute(server);
    const std::string a = Attribute(account);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(
        PasswordSchema(), nullptr, &error, "server", s.c_str(), "account", a.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (value == nullptr) {
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string secret(bytes, length);
    secret_value_unref(value);
    return secret;
}

bool LibSecretStore::Store(
    std::string_view server, std::string_view account, std::string_view secret) {
    if (HasNul(server) || HasNul(account)) {
        return false;
    }
    const std::string s = Attribute(server);
    const std::string a = Attribute(account);
    const std::string label = "Vantorelle sign-in " + a + " on " + s;
    SecretValue* value = secret_value_new(
        secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream");
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(PasswordSchema(),
        SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error, "server", s.c_str(),
        "account", a.c_str(), nullptr);
    secret_value_unref(value);
    if (error != nullptr) {
        g_error_free(error);
        return false;
    }
    return stored != FALSE;
}

bool LibSecretStore::Remove(std::string_view server, std::string_view account) {
    if (HasNul(server) || HasNul(account)) {
        return false;
    }
    const std::string s = Attribute(server);
    const std::string a = Attribute(account);
    GError* error = nullptr;
    // FALSE without an error only means that nothing was filed.
    secret_password_clear_sync(
        PasswordSchema(), nullptr, &error, "server", s.c_str(), "account", a.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
        return false;
    }
    return true;
}

} // namespace plat
