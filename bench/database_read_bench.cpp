// Reading a 100,000-record domain database against the floor set by the cipher: nettle's
// Blowfish-ECB over the same payload. The reader's throughput should stay within 80 % of it.
#include <benchmark/benchmark.h>

#include <nettle/blowfish.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/Blowfish.h"
#include "scanner/AccountSettings.h"
#include "scanner/DomainDatabase.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"

namespace {

// Sets both how many records plainText builds and the count printed at start-up; the reserve there
// assumes about 200 bytes a record, 20,000,000 bytes in all.
constexpr int kRecords = 100'000;

// The raw decryption and every byte count use the payload alone; only the parser gets the file,
// which is the header followed by the payload.
struct Database {
    QByteArray payload;  // encrypted
    QByteArray file;
};

// Records shaped like the companion application's: a domain, thirteen fields of account data
// and a status, one in ten inactive.
QByteArray plainText() {
    // Each record is a domain followed by fourteen separated values: the thirteen values in the
    // list and a status. Records are joined by the second separator, written only before records
    // after the first, so the text neither starts nor ends with it.
    const QByteArray field = "\\-.-1z\\";
    QByteArray text;
    text.reserve(kRecords * 200);
    for (int i = 0; i < kRecords; ++i) {
        if (i > 0) text.append("+=+=+=");
        text.append("host" + QByteArray::number(i) + ".example.com");
        for (const char* value :
             {"Brindle Registrar Inc.", "2024-03-17", "2026-03-17", "ns1.example.net",
              "ns2.example.net", "owner@example.org", "Yes", "No", "Monthly", "", "EUR 12.50",
              "Renewal handled by the registrar", "1"})
            text.append(field).append(value);
        // i % 10 == 9 marks records 9, 19, 29 and so on, so 10,000 of the 100,000 are Inactive.
        text.append(field).append(i % 10 == 9 ? "Inactive" : "Active");
    }
    return text;
}

// Built once, on the first call, so the encryption is paid in main's start-up line before any
// benchmark is timed, and every benchmark sees the same bytes.
const Database& database() {
    static const Database db = [] {
        Database d;
        d.payload = *platform::Blowfish::Encrypt(AccountSettings::kDefaultDatabaseKey, plainText());
        // The header fields are written big-endian in a fixed order; the last one is the payload
        // length, so the file ends with exactly that many encrypted bytes.
        platform::BinaryStream header;
        header.WritePString("1.9");
        header.WriteBoolean(true);
        header.WriteBoolean(false);
        header.WriteDouble(1.5);
        header.WriteBoolean(true);
        for (int i = 0; i < 5; ++i) header.WritePString("Tarnquill Library");
        header.WriteBoolean(false);
        header.WritePString("notes");
        for (int i = 0; i < 5; ++i) header.WriteInt32(i);
        header.WriteInt32(static_cast<int32_t>(d.payload.size()));
        d.file = header.bytes() + d.payload;
        return d;
    }();
    return db;
}

void RawNettleDecrypt(benchmark::State& state) {
    const QByteArray& payload = database().payload;
    const QByteArray& key = AccountSettings::kDefaultDatabaseKey;
    std::vector<uint8_t> plain(static_cast<size_t>(payload.size()));
    // The key setup sits inside the loop, so each iteration times a fresh key schedule as well as
    // the decryption of the whole payload.
    for (auto _ : state) {
        blowfish_ctx context;
        blowfish_set_key(&context, key.size(), reinterpret_cast<const uint8_t*>(key.constData()));
        blowfish_decrypt(&context, plain.size(), plain.data(),
                         reinterpret_cast<const uint8_t*>(payload.constData()));
        // The output is never read, so these keep the compiler from discarding the decryption.
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    // Counts payload bytes, as the two other benchmarks do, so their bytes_per_second figures
    // compare directly.
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void ParseDomainDatabase(benchmark::State& state) {
    const Database& db = database();
    qsizetype domains = 0;
    for (auto _ : state) {
        const QStringList list = parseDomainDatabase(db.file, AccountSettings::kDefaultDatabaseKey);
        domains = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    // Reports the list size from the last pass only; every pass parses the same file.
    state.counters["domains"] = static_cast<double>(domains);
    state.SetBytesProcessed(state.iterations() * db.payload.size());
}

// The whole read a changed database costs a scan: file, modification time, key, parse.
void ReadDomainsFromFile(benchmark::State& state) {
    // HOME and XDG_CONFIG_HOME are pointed at a temporary folder holding the written database, and
    // the folder is removed when the function returns.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QDir().mkpath(home.path() + "/config");
    QFile file(home.path() + "/config/" + Libraries::kDatabaseFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(database().file) < 0) {
        state.SkipWithError("cannot write the database");
        return;
    }
    file.close();
    tmrScan scan;
    for (auto _ : state) {
        // Cleared before every pass so that each iteration is timed as the read of a changed
        // database, as the heading describes.
        Libraries::lastRead.reset();
        scan.readDomains();
        benchmark::DoNotOptimize(scan.server.constData());
    }
    state.counters["domains"] = static_cast<double>(scan.domainCount());
    state.SetBytesProcessed(state.iterations() * database().payload.size());
}

// With five repetitions and aggregates only, the reporter receives the mean, median and similar
// rows rather than the five single runs.
BENCHMARK(RawNettleDecrypt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(ParseDomainDatabase)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(ReadDomainsFromFile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Shows the runs as usual and keeps each benchmark's median throughput for the ratios.
class ThroughputReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the bare function name, so a later row for the same benchmark overwrites an earlier
    // one. The map is ordered, so main prints the names alphabetically.
    std::map<std::string, double> bytesPerSecond;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A median row is kept when repetitions ran; a plain iteration row is kept only when
            // there was a single repetition, so exactly one figure per benchmark survives either
            // way.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const auto rate = run.counters.find("bytes_per_second");
            if ((median || single) && rate != run.counters.end())
                bytesPerSecond[run.run_name.function_name] = rate->second.value;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // This first call to database() builds the data here, outside every timed loop.
    std::printf("Database: %d records, payload %.1f MB\n", kRecords,
                database().payload.size() / 1e6);
    ThroughputReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto raw = reporter.bytesPerSecond.find("RawNettleDecrypt");
    // If the raw benchmark was filtered out there is no reference, so no ratios are printed.
    if (raw == reporter.bytesPerSecond.end()) return 0;
    std::printf("\nThroughput (median), against raw decryption:\n");
    for (const auto& [name, rate] : reporter.bytesPerSecond)
        std::printf("  %-22s %8.1f MB/s  %.3f\n", name.c_str(), rate / 1e6, rate / raw->second);
    return 0;
}
