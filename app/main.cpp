// ORVID-Figure: the test station of the spatial-thinking test "Фигуры".
#include <QApplication>

#include "station/window/aboutbox.h"
#include "station/window/application.h"
#include "station/window/mainform.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    station::PrepareApplication(app);

    station::FormOptions options;
    station::TForm1 form1(std::move(options));
    station::TAboutBox aboutBox(form1);

    form1.showMaximized();
    return QApplication::exec();
}
