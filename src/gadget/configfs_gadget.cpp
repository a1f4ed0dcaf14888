// Builds and tears down the configfs tree of the gadget and its controller binding.
#include "configfs_gadget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "unique_fd.h"

namespace qtx::gadget {
namespace {

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

std::runtime_error Failure(const std::string& what, const std::filesystem::path& path) {
  return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

bool WriteAttribute(const std::filesystem::path& file, const std::string& text) {
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return false;
  const ssize_t written = ::write(fd.Get(), text.data(), text.size());
  return written == static_cast<ssize_t>(text.size());
}

ConfigfsGadget::ConfigfsGadget(const std::filesystem::path& configfsRoot, const std::string& name,
                               const UsbIdentity& identity)
    : name_(name), root_(configfsRoot / "usb_gadget" / name) {
  try {
    MakeDir(root_);
    Write(root_ / "idVendor", Hex4(identity.vendorId));
    Write(root_ / "idProduct", Hex4(identity.productId));
    Write(root_ / "bcdDevice", Hex4(identity.release));
    Write(root_ / "bcdUSB", Hex4(0x0200));
    MakeDir(root_ / "strings/0x409");
    Write(root_ / "strings/0x409/manufacturer", identity.manufacturer);
    Write(root_ / "strings/0x409/product", identity.product);
    Write(root_ / "strings/0x409/serialnumber", identity.serial);

    const auto config = root_ / "configs/c.1";
    MakeDir(config);
    Write(config / "MaxPower", "100");
    MakeDir(config / "strings/0x409");
    Write(config / "strings/0x409/configuration", "HID");

    const auto function = root_ / "functions" / ("ffs." + name);
    MakeDir(function);
    const auto link = config / ("ffs." + name);
    if (::symlink(function.c_str(), link.c_str()) != 0) throw Failure("cannot link", link);
    made_.push_back(link);
  } catch (...) {
    Remove();
    throw;
  }
}

ConfigfsGadget::~ConfigfsGadget() { Remove(); }

void ConfigfsGadget::Remove() {
  // configfs takes its entries apart leaf first; the link is removed with unlink, the rest with rmdir.
  while (!made_.empty()) {
    const std::filesystem::path entry = made_.back();
    made_.pop_back();
    if (std::filesystem::is_symlink(entry)) {
      ::unlink(entry.c_str());
    } else {
      ::rmdir(entry.c_str());
    }
  }
}

void ConfigfsGadget::MakeDir(const std::filesystem::path& dir) {
  // Parents that configfs made by itself (strings, configs, functions) are not ours to remove.
  if (::mkdir(dir.c_str(), 0755) != 0) {
    if (errno != EEXIST) throw Failure("cannot create", dir);
    return;
  }
  made_.push_back(dir);
}

void ConfigfsGadget::Write(const std::filesystem::path& file, const std::string& text) {
  if (!WriteAttribute(file, text)) throw Failure("cannot write", file);
}

UdcBinding::UdcBinding(std::filesystem::path udcFile, const std::string& udc)
    : udcFile_(std::move(udcFile)) {
  if (!WriteAttribute(udcFile_, udc)) throw Failure("cannot bind " + udc + " through", udcFile_);
}

UdcBinding::~UdcBinding() {
  // Already unbound (someone wrote an empty line) is fine: the kernel then refuses with ENODEV.
  WriteAttribute(udcFile_, "\n");
}

std::string FirstUdc(const std::filesystem::path& classDir) {
  std::error_code error;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(classDir, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string() : names.front();
}

}  // namespace qtx::gadget
