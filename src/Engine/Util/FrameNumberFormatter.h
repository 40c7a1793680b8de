#pragma once
#include <QString>

// Writes positions and durations in seconds as the clock-style texts of the
// rulers, marker and selection lists and status texts. A formatter holds one
// of three shared time types, chosen from the length of the file, so that
// every time of one file is written alike.
class FrameNumberFormatter
{
public:
    // One time format. The implementations are stateless; one shared,
    // never-destroyed instance of each serves every formatter and any thread.
    // Both operations replace out with at most capacity characters and return
    // the number of characters written, or -1 when the text had to be cut.
    class Type
    {
    public:
        // The time with digits decimals of a second.
        virtual int formatWithFraction(QString& out, int capacity, int digits, double seconds,
                                       bool unitSuffix) const = 0;
        // The time in whole seconds.
        virtual int formatWhole(QString& out, int capacity, int seconds, bool unitSuffix) const = 0;

    protected:
        Type() = default;
        Type(const Type&) = default;
        Type& operator=(const Type&) = default;
        ~Type() = default; // the shared instances are never deleted
    };

    enum { SecondsIndex = 0, MinutesIndex = 1, HoursIndex = 2 };

    // A duration of exactly 0 selects seconds when they are allowed, else
    // minutes; any other duration follows setTypeForDuration.
    FrameNumberFormatter(double durationSeconds, bool allowSeconds);

    // 0 seconds, 1 minutes, 2 hours; any other index leaves the type as it is.
    void setType(int index);
    // Seconds below one minute (when allowed), hours from 60 whole minutes
    // on, minutes otherwise.
    void setTypeForDuration(double seconds, bool allowSeconds);

    int getTypeIndex() const { return typeIndex; }
    const Type* getType() const { return current; }

    // With digits 0 the whole form of the rounded seconds, else the form
    // with that many decimals. Same contract as the Type operations.
    int format(QString& out, int capacity, int digits, double seconds, bool unitSuffix) const;
    // The same without unit suffix, cut at 128 characters.
    QString format(int digits, double seconds) const;
    QString formatToText(double seconds, int digits) const { return format(digits, seconds); }

private:
    int typeIndex = SecondsIndex;
    const Type* types[3];
    const Type* current;
};

// Seconds only: " 5.25", " 5.25s"; whole "59" (never a suffix).
class SecondsType final : public FrameNumberFormatter::Type
{
public:
    static const SecondsType* shared();
    int formatWithFraction(QString& out, int capacity, int digits, double seconds, bool unitSuffix) const override;
    int formatWhole(QString& out, int capacity, int seconds, bool unitSuffix) const override;
};

// Minutes and seconds: "1:15.500", "1:15.500m"; whole "1:15", "1:15m".
class MinutesType final : public FrameNumberFormatter::Type
{
public:
    static const MinutesType* shared();
    int formatWithFraction(QString& out, int capacity, int digits, double seconds, bool unitSuffix) const override;
    int formatWhole(QString& out, int capacity, int seconds, bool unitSuffix) const override;
};

// Hours, minutes and seconds: "1:02:05.5", "1:02:05.5h"; whole "1:02:05"
// (never a suffix).
class HoursType final : public FrameNumberFormatter::Type
{
public:
    static const HoursType* shared();
    int formatWithFraction(QString& out, int capacity, int digits, double seconds, bool unitSuffix) const override;
    int formatWhole(QString& out, int capacity, int seconds, bool unitSuffix) const override;
};
