// Opens a spreadsheet file and reads every sheet of it, as the import does:
// prints "read N rows" or "refused: <reason>" and exits 0; anything else
// (a crash, an allocation that fails) ends it otherwise. The tests run it
// under an address-space limit.
//   sheet_probe FILE
#include "sheets/Spreadsheet.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    try {
        const std::unique_ptr<zelko::Spreadsheet> book =
            zelko::Spreadsheet::Open(QString::fromLocal8Bit(argv[1]));
        std::size_t rows = 0;
        for (const QString& sheet : book->Sheets()) rows += book->Read(sheet).rows.size();
        std::printf("read %zu rows\n", rows);
    } catch (const zelko::SheetError& e) {
        std::printf("refused: %s\n", e.Reason().toUtf8().constData());
    }
    return 0;
}
