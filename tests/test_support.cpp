#include "test_support.h"

#include "picture/image_object.h"

#include <QFile>

void PeloraTestEnvironment::SetUp()
{
    SetWaitStepScale(0.001);
    // The test binary does not sit beside the image library.
    SetImageLibraryPathForTests(QStringLiteral(PELORA_VEXAIMG_PATH));
}

void ProgramDirTest::SetUp()
{
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    SetProgramDirForTests(dir_->path());
    ClearRecordedDialogs();
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{}; });
}

void ProgramDirTest::TearDown()
{
    SetDialogResponder(nullptr);
    SetProgramDirForTests(QString());
    dir_.reset();
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}
