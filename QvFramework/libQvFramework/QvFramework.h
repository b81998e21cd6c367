#pragma once

#include <QObject>
#include <QString>

// The product framework object: the product's identity and its About, Support and update
// panels. One object per process, made by Qv_init().
class QvFramework : public QObject
{
    Q_OBJECT

public:
    explicit QvFramework(QObject* parent = nullptr);
    ~QvFramework() override;

    // The process-wide object, or null before Qv_init().
    static QvFramework* instance();
    static void setInstance(QvFramework* framework);

    QString productName() const;
    QString vendorName() const;

    // The modal panels; version is the text shown as the version (empty: the application's).
    void aboutPanel(const QString& version);
    void supportPanel(const QString& version);
    void updatePanel();

private:
    static QvFramework* sInstance;
};
