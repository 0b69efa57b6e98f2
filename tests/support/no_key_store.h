#pragma once

// A desktop without a key store: nothing can be read from it or written to it.

#include "core/outside/secret_store.h"

namespace tnk::test {

class NoKeyStore : public TSecretBackend {
public:
    bool Available() override { return false; }
    std::optional<QString> Read(const QString &) override { return std::nullopt; }
    bool Write(const QString &, const QString &) override { return false; }
    bool Remove(const QString &) override { return true; }
};

} // namespace tnk::test
