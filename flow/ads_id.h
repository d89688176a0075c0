#pragma once
// The advertising test switch: one process-wide flag, false at start, written by the boot
// scene and read by the advert identifiers. It outlives scenes, so it is an engine service:
//   engine().Service<AdsID>().isTest
namespace sf {

struct AdsID {
  bool isTest = false;
};

}  // namespace sf
