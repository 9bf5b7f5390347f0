// The URIs of --catalog: which engine each names, what is opened, and how
// messages show it, never with its password.
#include "catalog_uri.h"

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

} // namespace
