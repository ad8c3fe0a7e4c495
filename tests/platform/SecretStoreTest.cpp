#include "platform/SecretStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::FileSecretStore;

TEST(FileSecretStore, KeepsSecretsInAFileOnlyTheOwnerReads) {
    TempDir dir;
    FileSecretStore store(dir / "cfg" / "secrets");
    EXPECT_FALSE(store.Get("pw").has_value());
    ASSERT_TRUE(store.Set("pw", "se=cr\\et\nline"));
    ASSERT_TRUE(store.Set("other", "x"));
    EXPECT_EQ(store.Get("pw").value(), "se=cr\\et\nline");
    struct stat st {};
    ASSERT_EQ(stat((dir / "cfg" / "secrets").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(store.Remove("pw"));
    EXPECT_FALSE(store.Get("pw").has_value());
    EXPECT_EQ(store.Get("other").value(), "x");
}
