// The URIs of --catalog: which engine each names, what is opened, and how
// messages show it, never with its password.
#include "catalog_uri.h"
#include "mariadb_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogUri, NamesTheEngineAndHidesThePassword)
{
    const struct {
        const char* text;
        const char* target;
        const char* shown;
        CatalogEngine engine;
        bool has_password;
    } cases[] = {
        {"sqlite:/var/lib/bacula/bacula.db", "/var/lib/bacula/bacula.db",
         "sqlite:/var/lib/bacula/bacula.db", CatalogEngine::sqlite, false},
        {"sqlite:///var/lib/b.db", "/var/lib/b.db", "sqlite:///var/lib/b.db", CatalogEngine::sqlite,
         false},
        {"sqlite:bacula.db", "bacula.db", "sqlite:bacula.db", CatalogEngine::sqlite, false},
        {"postgresql://bacula:s3cret@db.example/bacula",
         "postgresql://bacula:s3cret@db.example/bacula", "postgresql://bacula@db.example/bacula",
         CatalogEngine::postgresql, true},
        {"postgres://bacula@db/bacula?sslmode=require",
         "postgres://bacula@db/bacula?sslmode=require",
         "postgres://bacula@db/bacula?sslmode=require", CatalogEngine::postgresql, false},
        {"service=bacula", "service=bacula", "service=bacula", CatalogEngine::postgresql, false},
        {"host=db dbname=bacula password=x", "host=db dbname=bacula password=x",
         "host=db dbname=bacula password=...", CatalogEngine::postgresql, true},
        {"password=x host=db", "password=x host=db", "password=... host=db",
         CatalogEngine::postgresql, true},
        {"mysql://bacula:pw@db:3306/bacula", "mysql://bacula:pw@db:3306/bacula",
         "mysql://bacula@db:3306/bacula", CatalogEngine::mariadb, true},
        {"mariadb://db/bacula", "mariadb://db/bacula", "mariadb://db/bacula",
         CatalogEngine::mariadb, false},
    };
    for (const auto& c : cases) {
        CatalogUri uri;
        std::string error;
        ASSERT_TRUE(parse_catalog_uri(c.text, uri, error)) << c.text << ": " << error;
        EXPECT_EQ(uri.engine, c.engine) << c.text;
        EXPECT_EQ(uri.target, c.target) << c.text;
        EXPECT_EQ(uri.shown, c.shown) << c.text;
        EXPECT_EQ(uri.has_password, c.has_password) << c.text;
    }
    for (const char* bad : {"bacula", "sqlite:", "/var/lib/bacula.db", "oracle://db"}) {
        CatalogUri uri;
        std::string error;
        EXPECT_FALSE(parse_catalog_uri(bad, uri, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(CatalogUri, GivesMariadbItsPartsUnescaped)
{
    MariadbTarget target;
    ASSERT_TRUE(parse_mariadb_uri("mysql://bacula:p%40ss%3Aword@db.example:3307/bacula", target));
    EXPECT_EQ(target.user, "bacula");
    EXPECT_EQ(target.password, "p@ss:word");
    EXPECT_EQ(target.host, "db.example");
    EXPECT_EQ(target.port, 3307U);
    EXPECT_EQ(target.database, "bacula");
    ASSERT_TRUE(parse_mariadb_uri("mariadb:///bacula?socket=%2Frun%2Fmysqld.sock", target));
    EXPECT_FALSE(target.has_user);
    EXPECT_EQ(target.host, "");
    EXPECT_EQ(target.socket, "/run/mysqld.sock");
    for (const char* bad : {"mysql://db:port/x", "mysql://db:99999/x", "mysql://%zz@db/x",
                            "mysql://db/x?ssl=1", "mysql:db"}) {
        EXPECT_FALSE(parse_mariadb_uri(bad, target)) << bad;
    }
}

} // namespace
