// Spreadsheets made to hurt the program (the hostile tests' kinds, at full
// size), each read by sheet_probe in a process of its own under a 1 GB
// address-space limit, as the price-list import reads a file: the wall
// time, the peak resident memory of that process, the file's size and
// whether it was refused. The floor, in the same run: libzip inflating
// every part of the same file to its end, nothing kept.

#include "support/SheetFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

using zelko::test::OdsCell;
using zelko::test::OdsFile;
using zelko::test::XlsxFile;

// One scratch directory for the whole run, static so that every generated file stays on disk until
// the process ends and both benchmarks read the same files.
QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// A one-cell header row (Description in A1) that starts the sheet of several XLSX cases.
const QByteArray kHeader = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c></row>";

// The name becomes the benchmark label, and make writes the file and returns its path.
struct Hostile {
    const char* name;
    std::function<QString()> make;
};

// 12,000 items with a header cell typed far to the right (XFD1).
QByteArray farHeaderRows() {
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
                      "<c r=\"XFD1\" t=\"inlineStr\"><is><t>note</t></is></c></row>";
    // Rows 2 to 12001 give 12,000 item rows, each with a single cell in column A.
    for (int i = 2; i <= 12001; ++i)
        rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) +
                "\" t=\"inlineStr\"><is><t>Item " + QByteArray::number(i) + "</t></is></c></row>";
    return rows;
}

// A case's position here is the benchmark argument, and DenseRange(0, 5) below covers exactly
// these six entries.
const std::vector<Hostile>& cases() {
    static const std::vector<Hostile> all = {
        {"far_row", [] { return XlsxFile(scratch(), u"far-row"_s, kHeader + "<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>"); }},
        {"bomb_150mb_blanks", [] { return XlsxFile(scratch(), u"bomb"_s, QByteArray(150 << 20, ' ')); }},
        {"repeats_16384_by_1e9",
         [] {
             // Declares a header of 16384 repeated cells, then one row repeated 1,000,000,000
             // times, for about 1.6e13 cells in a small file.
             return OdsFile(scratch(), u"repeats"_s,
                            "<table:table-row>" + OdsCell("H", " table:number-columns-repeated=\"16384\"") +
                                "</table:table-row><table:table-row table:number-rows-repeated=\"1000000000\">" +
                                OdsCell("x", " table:number-columns-repeated=\"16384\"") + "</table:table-row>");
         }},
        {"spaces_2e8",
         [] {
             // A single text:s element asks for 200,000,000 spaces in one cell.
             return OdsFile(scratch(), u"spaces"_s,
                            "<table:table-row>" + OdsCell("Description") + "</table:table-row><table:table-row>" +
                                OdsCell("<text:s text:c=\"200000000\"/>") + "</table:table-row>");
         }},
        {"far_header_cell_12000_rows", [] { return XlsxFile(scratch(), u"far-header"_s, farHeaderRows()); }},
        {"shared_strings_100mb",
         [] {
             // 3500 strings of 30,000 bytes make 105,000,000 bytes of text, which goes to XlsxFile
             // as its own argument beside a header-only sheet.
             QByteArray strings;
             const QByteArray text(30000, 'x');
             for (int i = 0; i < 3500; ++i) strings += "<si><t>" + text + "</t></si>";
             return XlsxFile(scratch(), u"strings"_s, kHeader, strings);
         }},
    };
    return all;
}

// Builds each case's file on first request and reuses the path afterwards, so the reader and the
// floor measure the same bytes.
QString path(int index) {
    static std::map<int, QString> made;
    auto& p = made[index];
    if (p.isEmpty()) p = cases()[std::size_t(index)].make();
    return p;
}

void BM_HostileSheet(benchmark::State& state) {
    const QString file = path(int(state.range(0)));
    const QByteArray program = ZELKO_SHEET_PROBE;
    const QByteArray argument = QFile::encodeName(file);
    long peakKb = 0;
    int refused = -1;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0) state.SkipWithError("no pipe");
        const pid_t child = fork();
        if (child == 0) {
            // The child alone gets a 1 GiB address-space limit, both soft and hard, so allocations
            // past it fail in the reader and not in the benchmark.
            rlimit limit{1L << 30, 1L << 30};
            setrlimit(RLIMIT_AS, &limit);
            // The reader's standard output goes into the pipe so the parent can see whether it
            // printed a refusal.
            dup2(pipe[1], STDOUT_FILENO);
            execl(program.constData(), program.constData(), argument.constData(), static_cast<char*>(nullptr));
            // Reached only when execl fails, and the parent then reports the case as skipped.
            _exit(127);
        }
        ::close(pipe[1]);
        QByteArray answer;
        char buffer[4096];
        // Reads until end of file, which arrives only once the child exits, because the parent has
        // already closed its own write end.
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
        ::close(pipe[0]);
        int status = 0;
        rusage usage{};
        // wait4 returns this child's resource usage, so ru_maxrss is the reader's peak and not the
        // benchmark's.
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the reader ended otherwise");
        peakKb = usage.ru_maxrss;
        // The case counts as refused when the reader's answer starts with "refused".
        refused = answer.startsWith("refused") ? 1 : 0;
    }
    state.SetLabel(cases()[std::size_t(state.range(0))].name);
    state.counters["file_kb"] = double(QFileInfo(file).size()) / 1024.0;
    state.counters["peak_mb"] = double(peakKb) / 1024.0;
    state.counters["refused"] = refused;
}
// Iterations(1) runs each case once, so the counters are those of that single run.
BENCHMARK(BM_HostileSheet)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: every part of the file inflated to its end by libzip.
void BM_HostileSheet_Floor(benchmark::State& state) {
    const QString file = path(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        int error = 0;
        zip_t* zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
        if (!zip) {
            state.SkipWithError("no zip");
            break;
        }
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
            zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
            char buffer[1 << 16];
            // Inflates in 64 KiB chunks and counts the bytes without keeping them, and an entry
            // that fails to open adds nothing.
            for (zip_int64_t n; f && (n = zip_fread(f, buffer, sizeof buffer)) > 0;) bytes += n;
            if (f) zip_fclose(f);
        }
        // Closes the archive without writing anything back.
        zip_discard(zip);
    }
    state.SetLabel(cases()[std::size_t(state.range(0))].name);
    // Reports the inflated total in MiB (bytes divided by 1,048,576).
    state.counters["inflated_mb"] = double(bytes) / 1048576.0;
}
BENCHMARK(BM_HostileSheet_Floor)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
