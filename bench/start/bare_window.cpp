// The baseline of start_time.sh: a Qt widgets program that shows one empty main window, as
// small as a Qt program with a window can be.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
