#pragma once

// Captures of the link's traffic in the classic pcap format: the packets and their frames, the
// writer and the reader.
#include "net/captured_packet.hpp"
#include "net/pcap_reader.hpp"
#include "net/pcap_writer.hpp"
