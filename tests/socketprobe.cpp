// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Connects to a local socket and says how it went: exit 0 when connected,
// 1 when refused for lack of permission, 2 on any other failure.
// Usage: socketprobe PATH
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path))
        return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return 2;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    if (result == 0)
        return 0;
    std::printf("%s\n", std::strerror(error));
    return error == EACCES || error == EPERM ? 1 : 2;
}
