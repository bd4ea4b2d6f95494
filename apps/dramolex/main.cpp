/*
 * Starts the desktop program. It first checks the arguments for a help or version request, prints
 * the answer to stdout and exits with 0 before any Qt object exists. Otherwise it passes every
 * argument to QApplication, shows the parameter window and runs the event loop.
 */
#include <QApplication>
#include <cstdio>
#include <string_view>

#include "run/version.h"
#include "ui/form1.h"

namespace {

constexpr const char* helpText =
    "The minority game with herding groups and mortality, as a desktop program: enter the parameters,\n"
    "watch the run live in seven chart views, and get the per-round log and the chart images.\n"
    "Usage: dramolex [OPTIONS] [Qt options]\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help message and exit (no window opens)\n"
    "  --version                   Print the version and commit and exit (no window opens)\n"
    "\n"
    "Any other argument goes to Qt (for example -platform offscreen, -style Fusion).\n"
    "The program's own help (F1 in the parameter window) describes the parameters, the run log and\n"
    "the chart images. dramolex-run(1) plays the same runs headless; dramolex-sweep(1) plays\n"
    "parameter studies.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before QApplication exists, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The first matching argument anywhere decides. For example, "dramolex -platform offscreen
        // --version" prints the version line and ignores the rest.
        if (arg == "--help" || arg == "-h") {
            std::fputs(helpText, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s\n", dramolex::run::versionLine("dramolex").c_str());
            return 0;
        }
    }
    QApplication app(argc, argv);
    dramolex::ui::Form1 form1;
    form1.show();
    // The event loop's return value is dropped, so main returns 0 on every path.
    app.exec();
    return 0;
}
