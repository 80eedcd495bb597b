// Find's figure: on a store of 100,000 live reservations (plus 10,000
// deleted, the benchmark shape of bench_figures) the results of each
// keystroke, as the median over every keystroke of a name and of a phone
// number typed letter by letter, beside a plain SQLite LIKE scan of the same
// rows for the same texts measured in the same run. Also the one-off
// building of the index when Find opens.
//
//   build/bench/bench_find [runs]        (default 21 runs of every keystroke)
#include "tests/reference/random_store.h"

#include "bench/bench_support.h"

#include "platform/platform.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <algorithm>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

// The yardstick: every row whose name or phone is LIKE %text%, stepped to the
// end in the order of their days, as a plain query would list them.
static int LikeScan(sqlite3_stmt* st, const char* typed)
{
    std::string pattern = std::string("%") + typed + "%";
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows++;
    return rows;
}

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 21;
    if (runs < 1)
        runs = 1;
    EnsurePlatformCoreApp(&argc, argv);
    char dir[] = "/tmp/tablora-bench-find-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    std::string path = std::string(dir) + "/tablora.sql";
    RandomStoreShape shape = BenchmarkStoreShape();
    if (OpenStoreAt(path.c_str()) != 0 || FillRandomStore(&shape) != 0) {
        fprintf(stderr, "cannot make the store\n");
        return 1;
    }
    // Phones for everyone and accented names for some, as a real book has.
    ExecStatement("UPDATE RESERVATIONS SET phone=printf('06 %02d %02d %02d %02d',id%100,(id/100)%100,"
                  "(id/7)%100,(id/13)%100)", nullptr, nullptr, nullptr);
    ExecStatement("UPDATE RESERVATIONS SET name='Lef'||CAST(X'E8' AS TEXT)||'vre '||id WHERE id%97=0",
                  nullptr, nullptr, nullptr);

    double build0 = NowMs();
    BuildFindIndex();
    double buildMs = NowMs() - build0;
    int today = MakeDateKey(14, 3, 2024);

    const char* words[] = {"lefevre 4", "guest 4217", "06 12 34"};
    std::vector<std::string> keystrokes;
    for (const char* w : words)
        for (size_t n = 1; n <= strlen(w); n++)
            keystrokes.push_back(std::string(w, n));

    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Store.db,
                       "SELECT id,name,phone,service,people,date FROM RESERVATIONS WHERE deleted=0 AND "
                       "(name LIKE ?1 OR phone LIKE ?1) ORDER BY date",
                       -1, &st, nullptr);
    std::vector<double> find, like, findCpu, likeCpu;
    long long found = 0, liked = 0;
    for (int r = 0; r < runs; r++) {
        for (const std::string& k : keystrokes) {
            double t0 = NowMs(), c0 = ProcessCpuMs();
            found += FindReservations(k.c_str(), today);
            double t1 = NowMs(), c1 = ProcessCpuMs();
            liked += LikeScan(st, k.c_str());
            double t2 = NowMs(), c2 = ProcessCpuMs();
            find.push_back(t1 - t0);
            like.push_back(t2 - t1);
            findCpu.push_back(c1 - c0);
            likeCpu.push_back(c2 - c1);
        }
    }
    sqlite3_finalize(st);
    printf("store: %d live reservations indexed; index built in %.1f ms (once, when Find opens)\n",
           FindIndex.count, buildMs);
    printf("keystrokes: %zu texts x %d runs\n", keystrokes.size(), runs);
    printf("Find, results of one keystroke: median %.2f ms (processor %.2f; max %.2f)\n", Median(find),
           Median(findCpu), *std::max_element(find.begin(), find.end()));
    printf("SQLite LIKE scan of the same rows: median %.2f ms (processor %.2f); Find is %.1f times faster\n",
           Median(like), Median(likeCpu), Median(like) / (Median(find) > 0 ? Median(find) : 1e-9));
    printf("(matches per run: Find %lld, LIKE %lld; LIKE knows neither accents nor phone separators)\n",
           found / runs, liked / runs);
    FreeFindIndex();
    CloseStore();
    unlink(path.c_str());
    rmdir(dir);
    return 0;
}
