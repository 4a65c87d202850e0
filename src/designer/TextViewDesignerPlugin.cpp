/*
 * Tells Qt Designer how to offer morvex::TextView. Fixed strings give its name, group, tooltip,
 * description and header, and the icon comes from the resource file. createWidget() makes a new
 * view under the parent Designer passes. initialize() only records that it ran, which
 * isInitialized() reports. domXml() gives the widget's starting geometry and the customwidget
 * entry that ties the class name to its header and its QWidget base.
 */
#include "designer/TextViewDesignerPlugin.h"

#include <morvex/TextView.h>

#include <QIcon>

namespace morvex::designer {

TextViewDesignerPlugin::TextViewDesignerPlugin(QObject* parent) : QObject(parent) {}

// The name must match the class named in domXml(), both in the widget element and in the
// customwidget entry, for Designer to pair them.
QString TextViewDesignerPlugin::name() const { return QStringLiteral("morvex::TextView"); }
QString TextViewDesignerPlugin::group() const { return QStringLiteral("Morvex"); }
QString TextViewDesignerPlugin::toolTip() const { return QStringLiteral("3D text view"); }

QString TextViewDesignerPlugin::whatsThis() const
{
    return QStringLiteral("A text drawn as extruded, lit 3D letters with OpenGL 3.3 (Morvex::View).");
}

QString TextViewDesignerPlugin::includeFile() const { return QStringLiteral("morvex/TextView.h"); }
QIcon TextViewDesignerPlugin::icon() const { return QIcon(QStringLiteral(":/morvex/designer/textview.png")); }
// Not a container: Designer does not let other widgets be dropped into the view.
bool TextViewDesignerPlugin::isContainer() const { return false; }
QWidget* TextViewDesignerPlugin::createWidget(QWidget* parent) { return new morvex::TextView(parent); }
bool TextViewDesignerPlugin::isInitialized() const { return m_initialized; }
void TextViewDesignerPlugin::initialize(QDesignerFormEditorInterface*) { m_initialized = true; }

// Designer uses this as the starting form for a new view: it sets the default geometry (313 by 265
// pixels) and declares the class.
QString TextViewDesignerPlugin::domXml() const
{
    // A new view at the demo's size, with the demo's first line.
    return QStringLiteral(R"(<ui language="c++">
 <widget class="morvex::TextView" name="textView">
  <property name="geometry">
   <rect><x>0</x><y>0</y><width>313</width><height>265</height></rect>
  </property>
 </widget>
 <customwidgets>
  <customwidget>
   <class>morvex::TextView</class>
   <extends>QWidget</extends>
   <header>morvex/TextView.h</header>
  </customwidget>
 </customwidgets>
</ui>
)");
}

} // namespace morvex::designer
