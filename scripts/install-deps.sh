#!/usr/bin/env bash
# Installs everything Halvex needs to build, run and test on Debian 12.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
$SUDO apt-get install -y \
  g++ cmake ninja-build pkg-config make \
  libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-base-dev libgl1-mesa-dev libxkbcommon-dev \
  libsqlite3-dev qt6-charts-dev \
  libzip-dev libsndfile1-dev libasound2-dev libssl-dev \
  nlohmann-json3-dev libxml2-dev zlib1g-dev \
  xvfb xauth x11-utils imagemagick fonts-dejavu-core \
  nginx-light tinyproxy curl ca-certificates openssl \
  python3 python3-aiosmtpd zip unzip nlohmann-json3-dev \
  xdg-utils dpkg-dev lintian desktop-file-utils appstream librsvg2-bin
