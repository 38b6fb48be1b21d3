// The versioned schema of the player database. A step, once shipped, never changes: a new
// version adds a step.
#pragma once

#include <string>
#include <vector>

namespace qv::server {

enum class SqlDialect { SQLite, PostgreSQL };

// The statements that take a database from version `version - 1` to `version` (1 … latest).
std::vector<std::string> MigrationStatements(SqlDialect dialect, int version);

}  // namespace qv::server
