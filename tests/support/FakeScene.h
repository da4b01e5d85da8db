/*
 * A recording scene for tests: the calls that create, change or delete something append a line to
 * one shared log, so their order can be checked across kinds of call. Camera and light calls also
 * keep their arguments and a count. The two getters log nothing and answer from fields a test can
 * set beforehand.
 */
#pragma once

#include "planets/EditorPorts.h"

#include <QString>
#include <QStringList>
#include <array>

// A scene that keeps what it is told and logs every call, one line each:
//   create <id> <x> <y> <z> <r>                        createPlanet
//   create2 <id> <#rgb> <style> <surface> <x> <y> <z> <r>  createPlanet2
//   update <id> <#rgb> <style> <surface> <x> <y> <z> <r>   updatePlanet
//   delete <id>, status <id> <state>, camera, light <x> <y> <z>, lightColor
struct FakeScene : planets::PlanetScene {
    QStringList log;
    // What getCameraSettings() returns. updateCamera() leaves it alone and writes lastCamera, so a
    // test that wants other settings read back must assign them here.
    QStringList camera{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    std::array<double, 3> light{0, 0, 100};
    image::RGBColor lightColor = image::RGBColor::white();
    int cameraCalls = 0;
    int lightCalls = 0;
    struct Camera {
        double xfov, yfov, x, y, z;
        bool ortho, adjustZ;
    } lastCamera{45, 45, 0, 0, 500, true, true};
    // The strings exactly as passed, empty before the first updateLight(); light holds them as
    // numbers.
    QStringList lastLight;

    void createPlanet(const QString &t, const QString &x, const QString &y, const QString &z, const QString &r) override
    {
        log << QStringLiteral("create %1 %2 %3 %4 %5").arg(t, x, y, z, r);
    }
    void createPlanet2(const QString &t, const image::RGBColor &c, qint64 style, qint64 surface, const QString &x,
                       const QString &y, const QString &z, const QString &r) override
    {
        log << planetLine(QStringLiteral("create2"), t, c, style, surface, x, y, z, r);
    }
    void updatePlanet(const QString &t, const image::RGBColor &c, qint64 style, qint64 surface, const QString &x,
                      const QString &y, const QString &z, const QString &r) override
    {
        log << planetLine(QStringLiteral("update"), t, c, style, surface, x, y, z, r);
    }
    void deletePlanet(const QString &t) override { log << "delete " + t; }
    void updateStatus(const QString &t, int state) override { log << QStringLiteral("status %1 %2").arg(t).arg(state); }
    void updateCamera(double xfov, double yfov, double x, double y, double z, bool ortho, bool adjustZ) override
    {
        ++cameraCalls;
        lastCamera = {xfov, yfov, x, y, z, ortho, adjustZ};
        // The values stay out of the log; they are in lastCamera.
        log << "camera";
    }
    QStringList getCameraSettings() override { return camera; }
    void updateLight(const QString &x, const QString &y, const QString &z) override
    {
        ++lightCalls;
        lastLight = {x, y, z};
        // Text that is no number becomes 0 here. Unlike the camera, the new position is what
        // getLightPosition() returns next.
        light = {x.toDouble(), y.toDouble(), z.toDouble()};
        log << QStringLiteral("light %1 %2 %3").arg(x, y, z);
    }
    void updateLightColor(const image::RGBColor &c) override
    {
        lightColor = c;
        log << "lightColor";
    }
    std::array<double, 3> getLightPosition() override { return light; }

private:
    static QString planetLine(const QString &verb, const QString &t, const image::RGBColor &c, qint64 style,
                              qint64 surface, const QString &x, const QString &y, const QString &z, const QString &r)
    {
        // Each arg() fills the lowest markers left, so the calls must stay in this order: %1 to
        // %3, then style, surface and the last four. Verb "update", id "p1", pure red, style 2,
        // surface 0 and 1, 2, 3, 4 give "update p1 #ff0000 2 0 1 2 3 4".
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
            .arg(verb, t, c.toQColor().name())
            .arg(style)
            .arg(surface)
            .arg(x, y, z, r);
    }
};
