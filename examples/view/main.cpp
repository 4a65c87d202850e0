// A text field, sliders for the rotation and the depth, and colour buttons driving a
// morvex::TextView; a line below names the character under the mouse. With --quit-after MS
// it checks itself: it exits 0 after MS milliseconds when the view drew letters, 1 when it
// did not.

#include <morvex/TextView.h>

#include <QApplication>
#include <QColorDialog>
#include <QCommandLineParser>
#include <QFormLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Made without a parent; the form layout it is added to reparents it into the window.
QSlider* slider(int minimum, int maximum, int value)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

// Whether the frame shows anything but the background colour.
bool drewLetters(morvex::TextView& view)
{
    // RGB32 pixels carry an opaque alpha, as QColor::rgb() does, so each pixel can be compared
    // exactly with the background.
    const QImage frame = view.renderedImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = view.backgroundColor().rgb();
    int covered = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            covered += frame.pixel(x, y) != background;
    // More than one pixel in a hundred must differ; a 400 x 300 frame needs over 1,200.
    return covered > frame.width() * frame.height() / 100;
}

// Names the character of the view's text under the mouse in a label.
class CharacterUnderMouse : public QObject {
public:
    // Parented to the view, so the filter is destroyed with it; show(-1) puts up the prompt before
    // any mouse move.
    CharacterUnderMouse(morvex::TextView* view, QLabel* label) : QObject(view), m_view(view), m_label(label)
    {
        view->setMouseTracking(true);
        view->installEventFilter(this);
        show(-1);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Whatever characterAt returns for the cursor position goes to show, which treats any
        // index outside the text as no character.
        if (event->type() == QEvent::MouseMove)
            show(m_view->characterAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            show(-1);
        // The base result lets every event go on to the view as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    void show(int index)
    {
        const QString text = m_view->text();
        if (index < 0 || index >= text.size()) {
            m_label->setText(QStringLiteral("Point at a letter"));
            return;
        }
        // A high surrogate with a unit after it is shown with its pair, so an emoji appears whole;
        // in "a😀" pointing at the emoji gives index 1, two units and "character 2", counted in
        // UTF-16 units.
        const int length = text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
        m_label->setText(QStringLiteral("Under the mouse: \u201c%1\u201d, character %2 of the text")
                             .arg(text.mid(index, length))
                             .arg(index + 1));
    }

    // Neither is owned here: the view owns this object, and the window's layouts own the label.
    morvex::TextView* m_view = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                       QStringLiteral("Check that text was drawn and quit after <ms>."),
                                       QStringLiteral("ms"));
    parser.addOption(quitAfter);
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Morvex view example"));
    // No parent yet; adding it to the window's layout reparents it.
    auto* view = new morvex::TextView;
    view->setText(QStringLiteral("Hello"));

    auto* text = new QLineEdit(view->text());
    // Every keystroke sets the view's whole text, rebuilding what it draws.
    QObject::connect(text, &QLineEdit::textChanged, view, &morvex::TextView::setText);

    // Rotation in degrees and depth in hundredths of an em; the sliders follow the view too.
    QSlider* angles[3] = {slider(-180, 180, 0), slider(-180, 180, 20), slider(-180, 180, 0)};
    // Any one slider's change sets all three angles from the three sliders; the lambda holds its
    // own copy of the pointer array.
    for (QSlider* angle : angles)
        QObject::connect(angle, &QSlider::valueChanged, view, [view, angles] {
            view->setRotation(QVector3D(angles[0]->value(), angles[1]->value(), angles[2]->value()));
        });
    // Depth in hundredths of an em: an extrusion of 0.25 starts the slider at 25, truncated.
    QSlider* depth = slider(1, 100, static_cast<int>(view->extrusion() * 100));
    QObject::connect(depth, &QSlider::valueChanged, view, [view](int v) { view->setExtrusion(v / 100.0); });
    // Rounding half up keeps 0.29, held as 0.28999..., at 29; setting the value the slider already
    // has emits nothing, so this and the slider's own connection do not loop.
    QObject::connect(view, &morvex::TextView::extrusionChanged, depth,
                     [depth](double e) { depth->setValue(static_cast<int>(e * 100 + 0.5)); });
    // Matches the About Y slider's starting value of 20.
    view->setRotation(QVector3D(0, 20, 0));

    auto* letters = new QPushButton(QStringLiteral("Letters..."));
    // getColor returns an invalid colour when the dialog is cancelled, which leaves the view
    // unchanged.
    QObject::connect(letters, &QPushButton::clicked, view, [view] {
        const QColor c = QColorDialog::getColor(view->foregroundColor(), view, QStringLiteral("Colour of the letters"));
        if (c.isValid())
            view->setForegroundColor(c);
    });
    auto* background = new QPushButton(QStringLiteral("Background..."));
    QObject::connect(background, &QPushButton::clicked, view, [view] {
        const QColor c = QColorDialog::getColor(view->backgroundColor(), view, QStringLiteral("Background"));
        if (c.isValid())
            view->setBackgroundColor(c);
    });

    auto* controls = new QFormLayout;
    controls->addRow(QStringLiteral("Text"), text);
    controls->addRow(QStringLiteral("About X"), angles[0]);
    controls->addRow(QStringLiteral("About Y"), angles[1]);
    controls->addRow(QStringLiteral("About Z"), angles[2]);
    controls->addRow(QStringLiteral("Depth"), depth);
    auto* colours = new QHBoxLayout;
    colours->addWidget(letters);
    colours->addWidget(background);
    controls->addRow(QStringLiteral("Colours"), colours);

    auto* hovered = new QLabel;
    // Parented to the view in its constructor, so it needs no owner here.
    new CharacterUnderMouse(view, hovered);

    auto* layout = new QVBoxLayout(&window);
    // Stretch 1 gives the view all the height the label and controls do not take.
    layout->addWidget(view, 1);
    layout->addWidget(hovered);
    layout->addLayout(controls);
    window.resize(480, 520);
    window.show();

    if (parser.isSet(quitAfter)) {
        // The check runs once on the event loop after MS milliseconds, by which time the shown
        // view has had the chance to paint.
        QTimer::singleShot(parser.value(quitAfter).toInt(), &app, [view] {
            if (!view->hasOpenGL()) {
                std::fprintf(stderr, "morvex-view-example: no OpenGL: %s\n", qPrintable(view->openGLProblem()));
                QCoreApplication::exit(1);
            } else if (!drewLetters(*view)) {
                std::fprintf(stderr, "morvex-view-example: the view drew no letters\n");
                QCoreApplication::exit(1);
            } else {
                // frameCount is cast so it matches %llu whatever its own type.
                std::printf("morvex-view-example: drew \"%s\" in %s, %llu frames\n", qPrintable(view->text()),
                            qPrintable(view->faceName()), static_cast<unsigned long long>(view->frameCount()));
                QCoreApplication::exit(0);
            }
        });
    }
    // Exits with the code the check passes to QCoreApplication::exit, or when the window closes.
    return app.exec();
}
