import QtQuick 2.3

Item {
    id: root
}
