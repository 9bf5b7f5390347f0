#include "catalog_uri.h"

#include <string_view>

namespace {

bool starts_with(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

// The URI with the password of its user information, if any, left out:
// scheme://user:password@host… shows as scheme://user@host….
std::string without_password(const std::string& text, bool& had_one)
{
    had_one = false;
    const std::size_t authority = text.find("://");
    if (authority == std::string::npos) {
        return text;
    }
    const std::size_t start = authority + 3;
    const std::size_t end = text.find_first_of("/?#", start);
    const std::string_view host_part =
        std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
    const std::size_t at = host_part.rfind('@');
    const std::size_t colon = host_part.substr(0, at == std::string_view::npos ? 0 : at).find(':');
    if (at == std::string_view::npos || colon == std::string_view::npos) {
        return text;
    }
    had_one = true;
    return text.substr(0, start + colon) + text.substr(start + at);
}

} // namespace

bool parse_catalog_uri(const std::string& text, CatalogUri& uri, std::string& error)
{
    uri = CatalogUri{};
    uri.target = text;
    uri.shown = without_password(text, uri.has_password);
    if (starts_with(text, "sqlite:")) {
        uri.engine = CatalogEngine::sqlite;
        uri.target = text.substr(7);
        if (starts_with(uri.target, "//")) {
            uri.target.erase(0, 2); // sqlite:///var/lib/bacula.db
        }
        if (uri.target.empty()) {
            error = "sqlite: needs the catalog's file, as in sqlite:/var/lib/bacula/bacula.db";
            return false;
        }
        return true;
    }
    if (starts_with(text, "postgresql://") || starts_with(text, "postgres://") ||
        text.find('=') != std::string::npos) {
        uri.engine = CatalogEngine::postgresql;
        // A connection string's password= shows in ps as well.
        const std::size_t password = text.find("password=");
        if (password != std::string::npos) {
            uri.has_password = true;
            const std::size_t end = text.find(' ', password);
            uri.shown = text.substr(0, password + 9) + "..." +
                        (end == std::string::npos ? std::string() : text.substr(end));
        }
        return true;
    }
    if (starts_with(text, "mysql://") || starts_with(text, "mariadb://")) {
        uri.engine = CatalogEngine::mariadb;
        return true;
    }
    error = "cannot tell the catalog's engine from its URI: sqlite:PATH, postgresql://…, a "
            "libpq connection string such as 'service=bacula', or mysql://…";
    return false;
}
