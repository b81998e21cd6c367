#pragma once

#include <QDialog>

class QSettings;
class Ui_ProxyDialog;

// The proxy through which the update check reaches the product-data service: host, port,
// type (HTTP or SOCKS 5) and, when the proxy needs a login, user and password. Values reach the
// shared store (which the dialog does not own) only through OK and Cancel.
class ProxyDialog : public QDialog
{
    Q_OBJECT

public:
    ProxyDialog(QWidget* parent, QSettings* settings);
    ~ProxyDialog() override;

public slots:
    void pNeedLogin();
    void pOK();
    void pCancel();

private:
    Ui_ProxyDialog* ui;
    QSettings* settings;
};
