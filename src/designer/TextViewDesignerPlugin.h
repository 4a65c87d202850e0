#pragma once

// Qt Designer's face of morvex::TextView: the view in the widget box (group "Morvex", with the
// demo's icon), made by Designer and by QUiLoader, its Q_PROPERTYs in the property editor, and
// .ui files that uic turns into code including <morvex/TextView.h>.

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace morvex::designer {

class TextViewDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit TextViewDesignerPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;

private:
    bool m_initialized = false;
};

} // namespace morvex::designer
