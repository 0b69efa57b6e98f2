#include "core/base/settings_file.h"
#include "core/outside/secret_store.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace {

// A key store in memory, or one that does not answer (a desktop without key store).
class MemoryKeyStore : public TSecretBackend {
public:
    explicit MemoryKeyStore(bool available) : m_available(available) {}
    bool Available() override { return m_available; }
    std::optional<QString> Read(const QString &key) override
    {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool Write(const QString &key, const QString &value) override
    {
        if (!m_available)
            return false;
        values[key] = value;
        return true;
    }
    bool Remove(const QString &key) override
    {
        values.erase(key);
        return true;
    }
    std::map<QString, QString> values;

private:
    bool m_available;
};

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        ResetSettingsIni();
    }
    void TearDown() override
    {
        ResetSettingsIni();
        ResetSecretStore();
        if (previous.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previous);
    }

    tnk::test::TempHome home;
    QTemporaryDir config;
    QByteArray previous;
};

int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

TEST_F(SecretStoreTest, WithoutKeyStoreTheFileIsTheUsersAloneAndReadsBack)
{
    EXPECT_TRUE(SecretFileName().startsWith(config.path()));
    {
        TSecretStore store(std::make_unique<MemoryKeyStore>(false));
        EXPECT_TRUE(store.Write("Callbook-CD/HAMCALL_PW", "p&w=1 x\nsecond line"));
        EXPECT_TRUE(store.Write("Other/key", "äöü"));
        EXPECT_TRUE(store.UsedFallback());
    }
    ASSERT_TRUE(QFileInfo::exists(SecretFileName()));
    EXPECT_EQ(modeOf(SecretFileName()), 0600);
    EXPECT_EQ(modeOf(QFileInfo(SecretFileName()).absolutePath()), 0700);
    EXPECT_FALSE(QFile::exists(SecretFileName() + ".new"));
    QFile f(SecretFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("p&w")); // not in plain sight either

    TSecretStore again(std::make_unique<MemoryKeyStore>(false));
    EXPECT_EQ(again.Read("Callbook-CD/HAMCALL_PW"), "p&w=1 x\nsecond line");
    EXPECT_EQ(again.Read("Other/key"), "äöü");
    EXPECT_EQ(again.Read("missing"), "");
    again.Write("Other/key", "");
    EXPECT_EQ(again.Read("Other/key"), "");
    EXPECT_EQ(again.Read("Callbook-CD/HAMCALL_PW"), "p&w=1 x\nsecond line");
}

TEST_F(SecretStoreTest, AKeyStoreTakesTheValueAndTheFileStaysEmpty)
{
    auto keyStore = std::make_unique<MemoryKeyStore>(true);
    MemoryKeyStore *kept = keyStore.get();
    TSecretStore store(std::move(keyStore));
    EXPECT_TRUE(store.Write("a", "1"));
    EXPECT_FALSE(store.UsedFallback());
    EXPECT_EQ(kept->values.at("a"), "1");
    EXPECT_FALSE(QFileInfo::exists(SecretFileName()));
    EXPECT_EQ(store.Read("a"), "1");
}

TEST_F(SecretStoreTest, AClearValueInTheSettingsFileMovesToTheStoreAtFirstRead)
{
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_UserName", "op");
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_PW", "clear-pw");
    for (bool keyStore : {true, false}) {
        SettingsIni().WriteString("Callbook-CD", "HAMCALL_PW", "clear-pw");
        ResetSecretStore(std::make_unique<TSecretStore>(std::make_unique<MemoryKeyStore>(keyStore)));
        EXPECT_EQ(SecretStore().ReadMigrated(SettingsIni(), "Callbook-CD", "HAMCALL_PW"), "clear-pw");
        const QByteArray ini = home.readFile("TARNWIK5.INI");
        EXPECT_FALSE(ini.contains("HAMCALL_PW")) << keyStore;
        EXPECT_FALSE(ini.contains("clear-pw")) << keyStore;
        EXPECT_TRUE(ini.contains("op"));
        // read again: from the store
        EXPECT_EQ(SecretStore().ReadMigrated(SettingsIni(), "Callbook-CD", "HAMCALL_PW"), "clear-pw")
            << keyStore;
    }
}
