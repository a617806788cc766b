#pragma once

#include <cstdint>
#include <optional>
#include <string>

// When a picture was taken. A camera writes the moment into the picture's EXIF data
// ("DateTimeOriginal", and "DateTimeDigitized" when the picture was scanned or the original
// time is missing); the file's own time is only when it was last written, which a copy that
// did not keep times turns into the day of the copy. New items take the EXIF time; items the
// collection holds keep the date they were stored with.
namespace takendate {

// The EXIF time the picture was taken, else the time it was digitized, as seconds since 1970:
// the camera's clock, which knows no zone, read as local time. None for a file without EXIF
// data, for a value that is blank or not a real date and time, and for a damaged block.
std::optional<int64_t> fromExif(const std::string& path);

// The date a new item gets: the EXIF time when there is one, else the file's time.
int64_t itemDate(const std::string& path, int64_t fileTime);

}  // namespace takendate
