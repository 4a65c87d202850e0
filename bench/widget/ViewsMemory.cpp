// Memory of N 3D text views in one window: each shows the design's two lines at 313 x 265 and
// draws one frame. Prints the process's resident and peak memory, in MB, once every view has
// been painted, so that runs for 1, 4 and 8 views give the cost of each extra view
// (bench/views-memory.sh). Needs an X display.

#include "resources/record/SavedStateRecord.h"
#include "support/ProcessMemory.h"
#include "widget/TextViewControl.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QGridLayout>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "0"); // as the demo runs
    QApplication app(argc, argv);
    const int views = argc > 1 ? std::atoi(argv[1]) : 1;
    if (views < 0 || views > 64) {
        std::fprintf(stderr, "usage: morvex-bench-views-memory [views, 0 to 64]\n");
        return 2;
    }
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    std::vector<morvex::TextView*> shown;
    for (int i = 0; i < views; ++i) {
        auto* view = new morvex::TextView(&window);
        view->setFixedSize(313, 265);
        morvex::viewControl(*view).restore(morvex::savedStateStream());
        view->setText(QStringLiteral("Morvex\rActiveX"));
        grid->addWidget(view, i / 4, i % 4);
        shown.push_back(view);
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "morvex-bench-views-memory: the window was not shown\n");
        return 1;
    }
    for (morvex::TextView* view : shown) {
        view->repaint();
        if (!view->hasOpenGL()) {
            std::fprintf(stderr, "morvex-bench-views-memory: no OpenGL: %s\n",
                         view->openGLProblem().toLocal8Bit().constData());
            return 1;
        }
    }
    QTest::qWait(300);
    std::printf("views %d rss %.1f peak %.1f\n", views, morvex::test::megabytes(morvex::test::residentBytes()),
                morvex::test::megabytes(morvex::test::peakResidentBytes()));
    return 0;
}
