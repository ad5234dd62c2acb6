#pragma once

#include "history/HistoryStorePrivate.h"

// Opening the store's database: an SQLite file (WAL, busy timeout, foreign keys; a damaged file
// is moved aside and a new one started) or a PostgreSQL server named by a postgresql:// URL.
// Both end migrated to the current schema.
namespace HistoryConnection
{
constexpr int kBusyTimeoutMs = 5000;

bool isPostgresUrl(const QString& location);
HistoryOpenResult openSqlite(HistoryDb& d, const QString& path);
// postgresql://user[:password]@host[:port]/db; a query item host=/dir names the socket folder.
HistoryOpenResult openPostgres(HistoryDb& d, const QString& url);
// "history.sqlite.damaged-YYYYMMDD-hhmmss" beside path, at local time now.
QString damagedName(const QString& path, const QDateTime& now);
} // namespace HistoryConnection
