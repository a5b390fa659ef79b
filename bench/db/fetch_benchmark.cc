// Fetching 100,000 rows of six mixed columns from an embedded database:
// through the db layer (every field read as text, as a report does), and
// with isql-fb running the same SELECT into /dev/null. The layer must not be
// slower than isql. Both runs include starting up and attaching, since isql
// does; BM_LayerFetchOnly shows the fetch alone.
//
//   bench_db_fetch [--benchmark_...]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "db/connection.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"

namespace {

constexpr int kRows = 100000;
const char* const kSelect =
    "SELECT ID, NOMBRE, IMPORTE, FECHA, NOTA, CANTIDAD FROM BENCH_ROWS ORDER BY ID";

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The database with its rows, made once per run.
const std::string& Database() {
  static const std::string path = [] {
    const std::string db = db::testing::CreateFreshDatabase("bench_fetch");
    const std::string script = db + ".fill.sql";
    std::ofstream(script)
        << "CREATE TABLE BENCH_ROWS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40),\n"
        << "  IMPORTE NUMERIC(15,2), FECHA DATE, NOTA VARCHAR(100), CANTIDAD DOUBLE PRECISION);\n"
        << "COMMIT;\nSET TERM ^ ;\n"
        << "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
        << "  WHILE (I < " << kRows << ") DO BEGIN\n"
        << "    INSERT INTO BENCH_ROWS VALUES (:I, 'Cliente ' || :I || ' ' || ASCII_CHAR(241) || "
           "'and'"
        << " || ASCII_CHAR(250),\n"
        << "      :I * 1.25, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'),\n"
        << "      CASE WHEN MOD(:I, 7) = 0 THEN NULL ELSE 'Nota de la l' || ASCII_CHAR(237) || "
           "'nea ' || :I END,\n"
        << "      :I / 3.0);\n"
        << "    I = I + 1;\n"
        << "  END\nEND^\nSET TERM ; ^\nCOMMIT;\n";
    Shell("isql-fb -q -bail -i '" + script + "' '" + db + "'");
    std::ofstream(db + ".select.sql") << kSelect << ";\n";
    return db;
  }();
  return path;
}

void ReadAll(db::Connection& connection, benchmark::State& state) {
  db::Query q(connection);
  q.SetSql(kSelect);
  int64_t rows = 0;
  size_t bytes = 0;
  for (q.Open(); !q.Eof(); q.Next()) {
    for (const char* name : {"ID", "NOMBRE", "IMPORTE", "FECHA", "NOTA", "CANTIDAD"}) {
      bytes += q.FieldByName(name).AsString().size();
    }
    ++rows;
  }
  if (rows != kRows) state.SkipWithError("wrong row count");
  benchmark::DoNotOptimize(bytes);
}

void BM_LayerFetch(benchmark::State& state) {
  const std::string& db = Database();
  for (auto _ : state) {
    db::Connection connection(db::testing::EmbeddedParams(db));
    connection.Connect();
    ReadAll(connection, state);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LayerFetch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LayerFetchOnly(benchmark::State& state) {
  db::Connection connection(db::testing::EmbeddedParams(Database()));
  connection.Connect();
  for (auto _ : state) ReadAll(connection, state);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LayerFetchOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// isql-fb in a process of its own, output thrown away. It runs in the same
// engine mode as the layer (it inherits the layer's client root, once the
// layer has connected in this process).
void BM_IsqlFetch(benchmark::State& state) {
  const std::string& db = Database();
  {
    db::Connection warm(db::testing::EmbeddedParams(db));
    warm.Connect();
  }
  const std::string command = "isql-fb -q -i '" + db + ".select.sql' '" + db + "' > /dev/null";
  for (auto _ : state) Shell(command);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_IsqlFetch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
