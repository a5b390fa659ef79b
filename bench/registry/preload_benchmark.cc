// Reading every value of a 10,000-entry registry subtree (100 keys of 99
// values each, below one key) from an embedded database, as the report
// dataset list reads its metadata:
//   BM_PreloadThenRead  one PreloadKey, then every key opened and every value
//                       read (all answered by the caches);
//   BM_ReadWithoutPreload the same reads, each key and value looked up;
//   BM_CachedReread     a second pass over a filled cache: the cost of the
//                       cache lookups alone;
//   BM_PreloadStatement the preloading statement alone, every column of
//                       every row read through the db layer (the database's
//                       share of BM_PreloadThenRead).
// Each iteration starts with a new registry (empty caches) on one connection.
// The "statements" counter is the number sent per iteration.
//
//   bench_registry_preload [--benchmark_...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/testing/fresh_database.h"
#include "platform/regional.h"
#include "registry/pel_registry.h"

namespace {

constexpr int kKeys = 100;
constexpr int kValuesPerKey = 99;

std::string Padded(int n, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, n);
  return buffer;
}

// The database with the subtree \Bench, made once per run.
const std::string& Database() {
  static const std::string path = [] {
    const std::string db = db::testing::CreateFreshDatabase("bench_registry");
    const std::string script = db + ".fill.sql";
    std::ofstream(script)
        << "SET TERM ^ ;\n"
        << "EXECUTE BLOCK AS\n"
        << "  DECLARE ROOT INTEGER; DECLARE KID INTEGER; DECLARE K INTEGER = 0; DECLARE V "
           "INTEGER;\n"
        << "BEGIN\n"
        << "  INSERT INTO SISTEMAREGISTRO (PADRE, CLAVE, TIPOCLAVE) VALUES (0, 'Bench', 0)\n"
        << "    RETURNING IDENTIFICADOR INTO :ROOT;\n"
        << "  WHILE (K < " << kKeys << ") DO BEGIN\n"
        << "    INSERT INTO SISTEMAREGISTRO (PADRE, CLAVE, TIPOCLAVE, VALOR)\n"
        << "      VALUES (:ROOT, 'K' || LPAD(:K, 3, '0'), 0, 'key ' || :K)\n"
        << "      RETURNING IDENTIFICADOR INTO :KID;\n"
        << "    V = 0;\n"
        << "    WHILE (V < " << kValuesPerKey << ") DO BEGIN\n"
        << "      INSERT INTO SISTEMAREGISTRO (PADRE, CLAVE, TIPOCLAVE, VALOR)\n"
        << "        VALUES (:KID, 'V' || LPAD(:V, 2, '0'), 1, 'SELECT * FROM TABLA WHERE ID = ' || "
           ":V);\n"
        << "      V = V + 1;\n"
        << "    END\n"
        << "    K = K + 1;\n"
        << "  END\n"
        << "END^\nSET TERM ; ^\nCOMMIT;\n";
    const std::string command = "isql-fb -q -bail -i '" + script + "' '" + db + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    return db;
  }();
  return path;
}

db::Connection& Connection() {
  static db::Connection* connection = [] {
    auto* c = new db::Connection(db::testing::EmbeddedParams(Database()));
    c->Connect();
    return c;
  }();
  return *connection;
}

// Opens every sub-key of \Bench and reads each of its values.
size_t ReadEverything(TPelRegistry& registry) {
  size_t bytes = 0;
  for (int k = 0; k < kKeys; ++k) {
    if (!registry.OpenKey("\\Bench\\K" + Padded(k, 3), false, "", cmPersistent)) {
      throw std::runtime_error("missing key");
    }
    for (int v = 0; v < kValuesPerKey; ++v) bytes += registry.ReadString("V" + Padded(v, 2)).size();
    registry.CloseKey();
  }
  if (bytes == 0) throw std::runtime_error("nothing read");
  return bytes;
}

void Report(benchmark::State& state, long statements) {
  state.counters["statements"] = static_cast<double>(statements) / state.iterations();
  state.counters["entries"] = kKeys * (kValuesPerKey + 1);
}

void BM_PreloadThenRead(benchmark::State& state) {
  db::Connection& connection = Connection();
  const platform::RegionalFormats formats = platform::RegionalFormatsFor("es_ES");
  const long before = connection.trace().count;
  for (auto _ : state) {
    TPelRegistry registry(connection, formats);
    registry.OpenKey("\\Bench", false, "", cmPersistent);
    registry.PreloadKey();
    benchmark::DoNotOptimize(ReadEverything(registry));
    registry.CloseKey();
  }
  Report(state, connection.trace().count - before);
}
BENCHMARK(BM_PreloadThenRead)->Unit(benchmark::kMillisecond);

void BM_ReadWithoutPreload(benchmark::State& state) {
  db::Connection& connection = Connection();
  const platform::RegionalFormats formats = platform::RegionalFormatsFor("es_ES");
  const long before = connection.trace().count;
  for (auto _ : state) {
    TPelRegistry registry(connection, formats);
    benchmark::DoNotOptimize(ReadEverything(registry));
  }
  Report(state, connection.trace().count - before);
}
BENCHMARK(BM_ReadWithoutPreload)->Unit(benchmark::kMillisecond);

void BM_CachedReread(benchmark::State& state) {
  db::Connection& connection = Connection();
  const platform::RegionalFormats formats = platform::RegionalFormatsFor("es_ES");
  TPelRegistry registry(connection, formats);
  registry.OpenKey("\\Bench", false, "", cmPersistent);
  registry.PreloadKey();
  ReadEverything(registry);
  const long before = connection.trace().count;
  for (auto _ : state) benchmark::DoNotOptimize(ReadEverything(registry));
  Report(state, connection.trace().count - before);
}
BENCHMARK(BM_CachedReread)->Unit(benchmark::kMillisecond);

void BM_PreloadStatement(benchmark::State& state) {
  db::Connection& connection = Connection();
  const long before = connection.trace().count;
  for (auto _ : state) {
    db::Query query(connection);
    query.SetSql("SELECT * FROM SP_REG_PRELOADKEY(1,'\\Bench') ORDER BY PARENT");
    size_t bytes = 0;
    for (query.Open(); !query.Eof(); query.Next()) {
      for (const char* name : {"PARENT", "KEYTYPE", "PATH", "ID", "KEYVALUE", "KEYNAME"}) {
        bytes += query.FieldByName(name).AsString().size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  Report(state, connection.trace().count - before);
}
BENCHMARK(BM_PreloadStatement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
