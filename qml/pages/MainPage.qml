import QtQuick 2.3
import QtQuick.Controls 2.15

Page {
    id: mainPage

    property int dpiRatio: 1
}
