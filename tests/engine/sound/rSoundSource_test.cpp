/*
 * Tests compressed sound sources in CAF files, IMA4 and AAC, from the chunk reader up to streaming
 * with a loop. CafBuilder makes each file and also supplies the expected sizes and offsets, so the
 * checks compare the source with the builder's own account. A source found in an archive or read
 * from memory holds its data whole, while a loose file is streamed and must be opened before it
 * can be read. The stream tests carry one StreamRead from call to call, as it holds the position
 * between reads. The last tests check the builder's IMA4 encoder itself and the sharing of one
 * source between threads.
 */
#include "engine/sound/rSoundSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/rArchive.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace {

using kxtest::CafBuilder;
using kxtest::CafMarker;
using kxtest::putBE64;

std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// A tone with a slow sweep, so that every packet differs.
std::vector<s16> tone(u32 frames, u32 channels, f64 rate) {
  // Frames are interleaved: channel c of frame i is at i * channels + c. Each channel starts from
  // its own pitch, 40 Hz apart, so swapped channels would show, and the amplitude of 12000 stays
  // well inside 16 bits.
  std::vector<s16> out(u64(frames) * channels);
  for (u32 i = 0; i < frames; ++i)
    for (u32 c = 0; c < channels; ++c)
      out[u64(i) * channels + c] =
          s16(std::lround(12000.0 * std::sin(6.283185307 * (220.0 + 40.0 * c + i * 0.01) * i / rate)));
  return out;
}

// Neither loop point is a multiple of 1,024 frames, so the packet numbers expected from this
// source depend on the rounding.
CafBuilder imaSource() {
  CafBuilder b;
  b.format = CafBuilder::IMA4;
  b.channels = 1;
  b.sampleRate = 22050.0;
  b.samples = tone(5000, 1, 22050.0);
  b.loopStart = 1500;
  b.loopEnd = 4500;
  b.freeValues[0] = 7;
  b.freeValues[1] = 9;
  return b;
}

// The samples go through a real encoder, so packet sizes and priming are known only after build
// and are asked from the builder. Id 200 stands between 2 and 3 in the marker list, which makes
// the list index differ from the order of the small ids.
CafBuilder aacSource() {
  CafBuilder b;
  b.format = CafBuilder::AAC;
  b.channels = 1;
  b.sampleRate = 44100.0;
  b.samples = tone(40000, 1, 44100.0);
  b.loopStart = 3000;
  b.loopEnd = 30000;
  b.markers = {{1, 1000}, {2, 5000}, {200, 8000}, {3, 20000}};
  return b;
}

// A small AAC file with packets as given: no encoder.
CafBuilder givenAac(std::vector<u32> sizes, u32 priming, u32 valid) {
  // Each packet is filled with the low byte of its own size, for example 300 bytes of 0x2C. That
  // is no decodable audio, so these files serve tests of sizes, offsets and frame counts. The
  // valid frames have to fit into packets * 1024 - priming, or the source refuses the file.
  CafBuilder b;
  b.format = CafBuilder::AAC;
  b.sampleRate = 44100.0;
  std::vector<std::vector<u8>> packets;
  for (u32 s : sizes) packets.emplace_back(s, u8(s));
  b.aacPackets = packets;
  b.givenPrimingFrames = priming;
  b.givenValidFrames = valid;
  return b;
}

// Valid frames of packet j by the decoder's count: the frames it puts out
// after the priming, cut at the end.
u32 framesOfPacket(u32 j, u32 priming, u32 end) {
  // Signed 64-bit arithmetic, because the priming makes early positions negative. With a priming
  // of 2112, packet 1 covers -1088 to -64 and gives 0 frames, packet 2 covers -64 to 960 and gives
  // 960, and packet 3 gives the full 1024.
  const s64 first = std::max<s64>(0, s64(j) * 1024 - priming);
  const s64 last = std::min<s64>(s64(end), s64(j + 1) * 1024 - priming);
  return last > first ? u32(last - first) : 0;
}

class SoundSourceTest : public KxResourceFixture {
 protected:
  template <class T>
  T* load(const char* path, u32 flags = sResource::REQUEST_NOW) {
    return static_cast<T*>(mpManager->requestResource(&T::DTI, path, flags));
  }
};

TEST_F(SoundSourceTest, ImaSourceFromAnArchiveIsHeldWholeWithItsLoopPackets) {
  CafBuilder b = imaSource();
  const std::vector<u8> file = b.build();
  ASSERT_TRUE(writeNative("se/bank.arc", KxArchiveBuilder().add("se\\hit", rSoundSourceIMA::DTI.getId(), text(file)).build()));
  // The archive is requested first and stays referenced until the end, so that the source below
  // can be found from its entry. No loose se/hit file is written.
  cResource* archive = mpManager->requestResource(&rArchive::DTI, "se\\bank", sResource::REQUEST_NOW);
  ASSERT_NE(archive, nullptr);
  auto* s = load<rSoundSourceIMA>("se\\hit", sResource::REQUEST_NOW | sResource::REQUEST_FIND);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isInMemory());
  EXPECT_FALSE(s->isStreamed());
  EXPECT_EQ(s->getFormat(), rSoundSource::FORMAT_IMA4);
  EXPECT_EQ(s->getChannels(), 1u);
  EXPECT_EQ(s->getSampleRate(), 22050u);
  EXPECT_EQ(s->getSampleCount(), 5000u);
  EXPECT_FLOAT_EQ(s->getDuration(), 5000.0f / 22050.0f);
  // The duration is rounded to f32 before the division, and the expected value repeats that step:
  // the result is cut to an integer, where a small difference could change the last digit.
  EXPECT_EQ(s->getBitRate(), u32(f64(b.dataSize()) / f64(5000.0f / 22050.0f)));
  EXPECT_EQ(s->getDataSize(), b.dataSize());
  EXPECT_EQ(s->getFreeValue(0), 7u);
  EXPECT_EQ(s->getFreeValue(1), 9u);
  ASSERT_TRUE(s->isLoop());
  // Loop packets in 64-frame packets from 1,024-frame chunks: start
  // ceil((1500 - 1024) / 1024) * 16, end ceil((4500 - 1024) / 1024) * 16.
  EXPECT_EQ(s->getLoopStartPacket(), 16u);
  EXPECT_EQ(s->getLoopEndPacket(), 64u);
  // A mono IMA4 packet takes 34 bytes: a 2-byte header and 64 samples of 4 bits. The loop
  // therefore runs from byte 544 to byte 2176 of the data.
  EXPECT_EQ(s->getLoopStartOffset(), 16u * 34);
  EXPECT_EQ(s->getLoopEndOffset(), 64u * 34);
  EXPECT_EQ(s->getLoopStartAligned(), 1024u);
  // Entry i is the end of packet i, not its start, so the first entry is already one packet long.
  EXPECT_EQ(s->getPacketOffsets()[0], 34u);
  EXPECT_EQ(s->getPacketCount(), (5000u + 63) / 64);
  // Counts decoded 16-bit samples, not IMA4 data: 100 mono frames take 200 bytes.
  EXPECT_EQ(s->getBytesForFrames(100), 200u);
  u32 samples = 0;
  const u8* data = s->getData(&samples);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(samples, 5000u);
  EXPECT_EQ(std::memcmp(data, b.audioData().data(), b.dataSize()), 0);

  // Reads need a user; the loop start is a data offset.
  u8 byte[4];
  EXPECT_EQ(s->readBytes(byte, 4), 0u);
  ASSERT_TRUE(s->open());
  s->seekLoopStart();
  // Seeks turn the data offset into a position from the start of the file, so the offset of the
  // audio data is added to the 544 bytes.
  EXPECT_EQ(s->getReadPosition(), b.dataOffset() + 16 * 34);
  ASSERT_EQ(s->readBytes(byte, 4), 4u);
  EXPECT_EQ(std::memcmp(byte, b.audioData().data() + 16 * 34, 4), 0);
  // Past the image nothing is copied.
  EXPECT_EQ(s->readBytes(byte, 4, u32(file.size())), 0u);
  EXPECT_EQ(s->readBytes(byte, 4, u32(file.size()) + 100), 0u);
  // A read that begins inside the image but runs over its end is shortened: 4 bytes wanted, 2
  // left, 2 returned.
  EXPECT_EQ(s->readBytes(byte, 4, u32(file.size()) - 2), 2u);
  s->seekDataStart();
  EXPECT_EQ(s->getReadPosition(), b.dataOffset());
  s->close();
  s->release();
  archive->release();
}

TEST_F(SoundSourceTest, ThePropertiesFollowTheResourcesOwnInOrder) {
  CafBuilder b = aacSource();
  b.markers.resize(2);
  ASSERT_TRUE(writeResource("bgm/props.aac", text(b.build())));
  auto* s = load<rSoundSourceAAC>("bgm\\props");
  ASSERT_NE(s, nullptr);
  KxPropertyList own, list;
  // The qualified call bypasses virtual dispatch and so collects just the base class's properties.
  // Their count is where the source's own eight must begin, whatever number the base registers.
  static_cast<cResource*>(s)->cResource::registerProperties(&own);
  s->registerProperties(&list);
  const char* names[] = {"Channels", "SampleRate", "BitPerSample", "BitRate", "Duration", "Samples", "Format", "MarkerNum"};
  ASSERT_EQ(list.getCount(), own.getCount() + 8);
  for (u32 i = 0; i < 8; ++i) EXPECT_STREQ(list.getProperty(own.getCount() + i)->getName(), names[i]);
  EXPECT_EQ(list.findProperty("SampleRate")->callGetter<u32>(), 44100u);
  EXPECT_EQ(list.findProperty("Format")->callGetter<u32>(), 3u);
  EXPECT_EQ(list.findProperty("MarkerNum")->callGetter<u32>(), 2u);
  EXPECT_FLOAT_EQ(list.findProperty("Duration")->callGetter<f32>(), 40000.0f / 44100.0f);
  s->release();
}

TEST_F(SoundSourceTest, OnlyTheTwoFormatsAreMade) {
  EXPECT_EQ(rSoundSource::DTI.newInstance(), nullptr);
  EXPECT_EQ(rSoundSourceAPPLE::DTI.newInstance(), nullptr);
  // The file itself is a good one, so the request below can fail only because of the type asked
  // for.
  ASSERT_TRUE(writeResource("se/abstract.ima", text(imaSource().build())));
  EXPECT_EQ(mpManager->requestResource(&rSoundSource::DTI, "se\\abstract", sResource::REQUEST_NOW), nullptr);
  EXPECT_STREQ(mpManager->findType("ima", false, nullptr)->getName(), "rSoundSourceIMA");
  EXPECT_STREQ(mpManager->findType("aac", false, nullptr)->getName(), "rSoundSourceAAC");
}

TEST_F(SoundSourceTest, ASourceOverTheCallersBufferKeepsItWithoutACopy) {
  CafBuilder b = imaSource();
  std::vector<u8> file = b.build();
  KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  auto* s = static_cast<rSoundSource*>(mpManager->loadFromStream(&stream, &rSoundSourceIMA::DTI, "se\\mem", 2));
  ASSERT_NE(s, nullptr);
  u32 samples = 0;
  // Equal addresses prove that nothing was copied. The vector therefore has to outlive the source,
  // which is released before it goes out of scope.
  EXPECT_EQ(s->getData(&samples), file.data() + b.dataOffset());
  s->release();
}

TEST_F(SoundSourceTest, ALooseSourceIsStreamedUntilItsDataIsBroughtIntoMemory) {
  CafBuilder b = imaSource();
  ASSERT_TRUE(writeResource("se/loose.ima", text(b.build())));
  auto* s = load<rSoundSourceIMA>("se\\loose");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isStreamed());
  EXPECT_FALSE(s->isInMemory());
  EXPECT_EQ(s->getData(nullptr), nullptr);
  ASSERT_TRUE(s->loadData());
  EXPECT_FALSE(s->isStreamed());
  // Bringing the data in leaves no user behind, so there is no close to match it.
  EXPECT_EQ(s->getUserCount(), 0);
  u32 samples = 0;
  const u8* data = s->getData(&samples);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, b.audioData().data(), b.dataSize()), 0);
  s->release();

  // A file that went away cannot be brought in.
  ASSERT_TRUE(writeResource("se/gone.ima", text(b.build())));
  auto* g = load<rSoundSourceIMA>("se\\gone");
  ASSERT_NE(g, nullptr);
  // Removed after the source was loaded: a streamed source holds its description but still needs
  // the file for open and loadData. When both fail it stays streamed.
  ASSERT_EQ(std::remove(mRoot.at("resource/se/gone.ima").c_str()), 0);
  EXPECT_FALSE(g->open());
  EXPECT_FALSE(g->loadData());
  EXPECT_TRUE(g->isStreamed());
  g->release();
}

TEST_F(SoundSourceTest, StreamedAacSourceReadsItsPacketsAcrossTheLoopWrap) {
  CafBuilder b = aacSource();
  const std::vector<u8> file = b.build();
  // Can be asked only after build, which runs the encoder. Stopping here separates a missing
  // encoder from a fault in the source.
  ASSERT_TRUE(b.encoded()) << "libavcodec's AAC encoder";
  ASSERT_TRUE(writeResource("bgm/song.aac", text(file)));
  auto* s = load<rSoundSourceAAC>("bgm\\song", sResource::REQUEST_NOW | sResource::REQUEST_MARK);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->isStreamed());
  EXPECT_EQ(s->getFormat(), rSoundSource::FORMAT_AAC);
  EXPECT_EQ(s->getSampleCount(), 40000u);
  EXPECT_EQ(s->getBitRate(), 64000u);
  EXPECT_TRUE(s->isBitRate(64));
  EXPECT_FALSE(s->isBitRate(128));
  EXPECT_EQ(s->getStreamBufferSize(), 9216u);
  EXPECT_EQ(s->getPacketCount(), b.packetCount());
  const u32 priming = b.primingFrames();
  EXPECT_EQ(s->getPrimingFrames(), priming);
  EXPECT_EQ(s->getPrimingAlignment(), 1024u);
  ASSERT_EQ(s->getMagicCookieSize(), b.magicCookie().size());
  EXPECT_EQ(std::memcmp(s->getMagicCookie(), b.magicCookie().data(), b.magicCookie().size()), 0);
  EXPECT_EQ(s->getMagicCookie()[0], 0x03);  // an ES descriptor
  u32 sum = 0;
  for (u32 i = 0; i < b.packetCount(); ++i) {
    // The offsets are running sums, compared at every packet, so a wrongly read size is reported
    // at the packet where it occurs.
    sum += b.packetSizes()[i];
    ASSERT_EQ(s->getPacketOffsets()[i], sum) << i;
  }

  // The loop start packet is counted after the priming packets; the loop end
  // packet from the data start.
  const u32 first = 1024 - priming % 1024, primingPackets = priming / 1024;
  const u32 loopStartPacket = (3000 - first + 1023) / 1024;
  const u32 loopEndPacket = (30000 - first + 1023) / 1024 + primingPackets;
  EXPECT_EQ(s->getLoopStartPacket(), loopStartPacket);
  EXPECT_EQ(s->getLoopEndPacket(), loopEndPacket);
  const u32 restart = loopStartPacket + primingPackets;
  u32 restartOffset = 0;
  for (u32 i = 0; i < restart; ++i) restartOffset += b.packetSizes()[i];
  EXPECT_EQ(s->getLoopStartOffset(), restartOffset);

  // Kept open while it has users.
  rSoundSource::StreamRead r;
  std::vector<u8> buffer(s->getStreamBufferSize());
  // The caller supplies the buffer, the start position and the loop wish. The other fields begin
  // at their defaults and are carried on by each read, so the same object must be used for the
  // whole stream.
  r.pDest = buffer.data();
  r.filePosition = u32(b.dataOffset());
  r.loop = true;
  EXPECT_FALSE(s->readStreamPackets(&r));
  ASSERT_TRUE(s->open());
  // Opens are counted: the second adds a user, and the single close below must leave the file
  // usable for the first.
  ASSERT_TRUE(s->open());
  EXPECT_EQ(s->getUserCount(), 2);
  s->close();
  EXPECT_EQ(s->getUserCount(), 1);
  // Not read again while it has users.
  KxMemoryStream again(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
  EXPECT_FALSE(s->load(&again));

  // The loop below repeats the packet choice on its own and compares it with every read. packet
  // and frame are the model's position; reads stops the test if the wrap never comes.
  u32 packet = 0, frame = 0, reads = 0;
  bool wrapped = false;
  while (!wrapped) {
    ASSERT_LT(++reads, 100u);
    // Taken before the call, since the read moves filePosition on and the bytes are compared with
    // the file at the old place.
    const u32 from = packet, at = r.filePosition;
    ASSERT_TRUE(s->readStreamPackets(&r));
    u32 bytes = 0, frames = 0, to = from;
    // A read takes at most 24 packets and stays strictly below 9216 bytes, so a sum of exactly
    // 9216 already ends it.
    for (; to < b.packetCount() && to - from < 24 && bytes + b.packetSizes()[to] < 9216; ++to) {
      const u32 f = framesOfPacket(to, priming, 30000);
      bytes += b.packetSizes()[to];
      frames += f;
      // The packet that reaches the loop end is still delivered, hence the ++to before leaving,
      // but framesOfPacket counts only its frames before 30000.
      if (frame + frames >= 30000) {
        ++to;
        wrapped = true;
        break;
      }
    }
    ASSERT_EQ(r.bytes, bytes) << "read " << reads;
    EXPECT_EQ(r.frames, frames) << "read " << reads;
    EXPECT_EQ(std::memcmp(buffer.data(), file.data() + at, bytes), 0);
    ASSERT_EQ(r.wrapped, wrapped);
    EXPECT_FALSE(r.ended);
    frame += frames;
    packet = to;
    // On a wrap the read has already set its position back to the loop start, so packet and frame
    // no longer describe it; that state is checked after the loop.
    if (!wrapped) {
      EXPECT_EQ(r.packetIndex, packet);
      EXPECT_EQ(r.framePosition, frame);
    }
  }
  EXPECT_EQ(frame, 30000u);
  EXPECT_EQ(packet, loopEndPacket + 1);
  // The wrap reports the exact loop start, although reading resumes at the start of the packet
  // that holds it. With a priming of 1024 that packet begins at frame 2048, so 952 frames come
  // before frame 3000.
  EXPECT_EQ(r.framePosition, 3000u);
  EXPECT_EQ(r.packetIndex, restart);
  EXPECT_EQ(r.filePosition, b.dataOffset() + restartOffset);

  // After the wrap the frames count from the restart packet's first frame.
  const u32 restartFrame = restart * 1024 - priming;
  const u32 at = r.filePosition;
  ASSERT_TRUE(s->readStreamPackets(&r));
  EXPECT_FALSE(r.wrapped);
  u32 bytes = 0, count = 0;
  // Needs no test for the loop end: 24 packets are 24576 frames, and from a restart at or before
  // frame 3000 they end below 30000.
  for (u32 i = restart; count < 24 && bytes + b.packetSizes()[i] < 9216; ++i, ++count) bytes += b.packetSizes()[i];
  EXPECT_EQ(r.bytes, bytes);
  EXPECT_EQ(r.packetIndex, restart + count);
  EXPECT_EQ(r.framePosition, restartFrame + count * 1024);
  EXPECT_EQ(r.frames, count * 1024);
  EXPECT_EQ(std::memcmp(buffer.data(), file.data() + at, bytes), 0);

  // The last user closes the file: reads stop.
  s->close();
  EXPECT_EQ(s->getUserCount(), 0);
  EXPECT_FALSE(s->readStreamPackets(&r));
  s->release();
}

TEST_F(SoundSourceTest, WithoutTheLoopAStreamEndsAtItsSamples) {
  CafBuilder b = aacSource();
  b.loopStart.reset();
  b.loopEnd.reset();
  ASSERT_TRUE(writeResource("bgm/once.aac", text(b.build())));
  auto* s = load<rSoundSourceAAC>("bgm\\once", sResource::REQUEST_NOW | sResource::REQUEST_MARK);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->isLoop());
  ASSERT_TRUE(s->open());
  std::vector<u8> buffer(9216);
  rSoundSource::StreamRead r;
  r.pDest = buffer.data();
  r.filePosition = u32(b.dataOffset());
  r.loop = true;  // the source has none
  u32 frames = 0;
  // Bounded by a count, as a stream that never reports its end would otherwise hang the test.
  for (u32 reads = 0; !r.ended; ++reads) {
    ASSERT_LT(reads, 100u);
    ASSERT_TRUE(s->readStreamPackets(&r));
    frames += r.frames;
    EXPECT_FALSE(r.wrapped);
  }
  // Exactly the input's length: neither the priming nor the padding in the last packet is counted
  // as frames.
  EXPECT_EQ(frames, 40000u);
  EXPECT_EQ(r.framePosition, 40000u);
  // At the end a read gives nothing more.
  ASSERT_TRUE(s->readStreamPackets(&r));
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_TRUE(r.ended);
  s->close();
  s->release();
}

TEST_F(SoundSourceTest, MarkersAreIndexedByIdAndFoundByRegion) {
  CafBuilder b = aacSource();
  ASSERT_TRUE(writeResource("bgm/marked.aac", text(b.build())));
  auto* s = load<rSoundSourceAAC>("bgm\\marked");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getMarkerNum(), 4u);
  EXPECT_EQ(s->getMarkerIndexNum(), 4u);  // highest id below 127 is 3
  EXPECT_EQ(s->findMarker(1), 0);
  EXPECT_EQ(s->findMarker(2), 1);
  // Returns the place in the marker list, not the id. Id 3 is at index 3 because the unindexed id
  // 200 still occupies index 2.
  EXPECT_EQ(s->findMarker(3), 3);
  EXPECT_EQ(s->findMarker(0), rSoundSource::NO_MARKER);
  EXPECT_EQ(s->findMarker(200), rSoundSource::NO_MARKER);  // kept, not indexed
  // Takes a list index, unlike findMarker: index 2 is the marker with id 200, so it can still be
  // reached this way.
  EXPECT_EQ(s->getMarkerPosition(2), 8000u);
  EXPECT_EQ(s->getMarkerPosition(4), 0u);
  // A region ends at its marker and includes that position: 1000 is still in region 0, 1001 in
  // region 1. The last marker is the exception, as 19999 is in region 3 but 20000 is in none.
  const struct {
    u32 position;
    u16 region;
  } cases[] = {{0, 0},     {1000, 0},     {1001, 1},     {5000, 1},      {5001, 2},
               {8000, 2},  {8001, 3},     {19999, 3},    {20000, 0xFFFF}, {29999, 0xFFFF},
               {30000, 0xFFFF}, {50000, 0xFFFF}};
  for (const auto& c : cases) EXPECT_EQ(s->findMarkerRegion(c.position), c.region) << c.position;
  s->release();

  // A marker at or after a loop's end has no position; a first marker at or
  // after the end leaves no region.
  CafBuilder late = givenAac({100, 100, 100, 100}, 1024, 3000);
  late.loopStart = 100;
  late.loopEnd = 2000;
  // Frame 2500 is within the 3000 valid frames but behind the loop end at 2000, so it is the loop
  // that makes it unreachable, not the length.
  late.markers = {{0, 2500}};
  ASSERT_TRUE(writeResource("bgm/late.aac", text(late.build())));
  auto* l = load<rSoundSourceAAC>("bgm\\late");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->getMarkerPosition(0), 0u);
  EXPECT_EQ(l->findMarkerRegion(10), rSoundSource::NO_MARKER);
  l->release();
}

TEST_F(SoundSourceTest, PacketSizesAreSevenBitGroupsMostSignificantFirst) {
  EXPECT_EQ(CafBuilder::encodePacketSize(300), (std::vector<u8>{0x82, 0x2C}));
  EXPECT_EQ(CafBuilder::encodePacketSize(129), (std::vector<u8>{0x81, 0x01}));
  EXPECT_EQ(CafBuilder::encodePacketSize(5), (std::vector<u8>{0x05}));
  CafBuilder b = givenAac({300, 129}, 0, 2000);
  const std::vector<u8> file = b.build();
  // Skips the chunk header of 12 bytes (type and 64-bit size) and the 24 bytes of fixed fields
  // that stand before the packet sizes.
  const u64 sizes = b.chunkOffset("pakt") + 12 + 24;
  EXPECT_EQ(std::vector<u8>(file.begin() + sizes, file.begin() + sizes + 4), (std::vector<u8>{0x82, 0x2C, 0x81, 0x01}));
  ASSERT_TRUE(writeResource("se/two.aac", text(file)));
  auto* s = load<rSoundSourceAAC>("se\\two");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getPacketOffsets()[0], 300u);
  // The end of the second packet: 300 + 129.
  EXPECT_EQ(s->getPacketOffsets()[1], 429u);
  // A "free" chunk with equal loop frames does not loop.
  EXPECT_FALSE(s->isLoop());
  s->release();
}

// One broken file each; every one fails as a loose file and from memory.
TEST_F(SoundSourceTest, BrokenFilesFailTheRead) {
  using Break = std::function<void(CafBuilder&, std::vector<u8>&)>;
  // The four packets hold 879 bytes, and after the priming 3 * 1024 = 3072 frames remain. The
  // cases further down go just one over these limits: sizes that add up to 880, and 3073 valid
  // frames.
  auto aac = [] { return givenAac({200, 300, 129, 250}, 1024, 2000); };
  auto ima = [] {
    CafBuilder b;
    b.samples = tone(300, 1, 22050.0);
    return b;
  };
  const struct Case {
    const char* name;
    bool isAac;
    Break breakIt;
  } cases[] = {
      {"not caff", false, [](CafBuilder& b, auto&) { b.fileType = "cafe"; }},
      {"no chunks", false, [](CafBuilder&, auto& f) { f.resize(8); }},
      {"cut in a chunk header", true, [](CafBuilder& b, auto& f) { f.resize(b.chunkOffset("pakt") + 6); }},
      {"cut in the data", true, [](CafBuilder& b, auto& f) { f.resize(b.dataOffset() + 10); }},
      {"chunk past the end", false, [](CafBuilder& b, auto&) { b.sizeField["free"] = 1000000; b.imaFree = true; }},
      {"chunk size over 32 bits", true, [](CafBuilder& b, auto&) { b.sizeField["desc"] = 0x100000020ull; }},
      {"sample rate 0", false, [](CafBuilder& b, auto&) { b.sampleRate = 0.0; }},
      {"sample rate NaN", true, [](CafBuilder& b, auto&) { b.sampleRate = std::nan(""); }},
      {"sample rate negative", true, [](CafBuilder& b, auto&) { b.sampleRate = -44100.0; }},
      {"no channels", false, [](CafBuilder& b, auto&) { b.channels = 0; }},
      {"three channels", true, [](CafBuilder& b, auto&) { b.channels = 3; }},
      {"other format", false, [](CafBuilder& b, auto&) { b.formatId = "aac "; }},
      {"no desc", true, [](CafBuilder& b, auto&) { b.omit = {"desc"}; }},
      {"short desc", false, [](CafBuilder& b, auto&) { b.sizeField["desc"] = 16; }},
      {"no data", false, [](CafBuilder& b, auto&) { b.omit = {"data"}; }},
      {"data without its edit count", true, [](CafBuilder& b, auto& f) {
         // The size field follows the 4-byte chunk type. It is set to 2 and the file is cut to
         // match, 12 + 2 = 14 bytes, so the chunk lies within the file and is refused only because
         // the 4-byte edit count does not fit.
         putBE64(f, b.chunkOffset("data") + 4, 2);
         f.resize(b.chunkOffset("data") + 14);
       }},
      {"short free", true, [](CafBuilder& b, auto&) { b.sizeField["free"] = 8; }},
      {"short free of IMA4", false, [](CafBuilder& b, auto&) { b.imaFree = true; b.sizeField["free"] = 16; }},
      {"markers past the free chunk", true, [](CafBuilder& b, auto&) { b.markers = {{1, 10}}; b.markerCountField = 2; }},
      {"huge marker count", true, [](CafBuilder& b, auto&) { b.markerCountField = 0x40000000; }},
      {"no pakt", true, [](CafBuilder& b, auto&) { b.omit = {"pakt"}; }},
      {"pakt of its header only", true, [](CafBuilder& b, auto&) { b.paktSizesField = std::vector<u8>{}; }},
      {"short pakt", true, [](CafBuilder& b, auto&) { b.sizeField["pakt"] = 20; }},
      {"more packets than sizes", true, [](CafBuilder& b, auto&) { b.paktPacketCountField = 5; }},
      {"packet size of six groups", true, [](CafBuilder& b, auto&) {
         // The first size would decode to 1, so it is the number of groups that is refused, not
         // the value.
         b.paktSizesField = std::vector<u8>{0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 1, 1, 1};
       }},
      {"packet size over 32 bits", true, [](CafBuilder& b, auto&) {
         // Five groups of seven set bits make a 35-bit number, more than a 32-bit size can hold.
         b.paktSizesField = std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 1, 1};
       }},
      {"packet size ending the chunk mid-way", true, [](CafBuilder& b, auto&) {
         // 0x81 has its top bit set, which promises another group, but the chunk ends there.
         b.paktSizesField = std::vector<u8>{1, 1, 1, 0x81};
       }},
      {"packets past the data", true, [](CafBuilder& b, auto&) {
         b.paktSizesField = std::vector<u8>{0x81, 0x48, 0x82, 0x2C, 0x81, 0x01, 0x81, 0x7B};  // 200 300 129 251
       }},
      {"packet no stream buffer holds", true, [](CafBuilder& b, auto&) {
         // Streaming keeps each read below 9216 bytes, so a packet of that size could never be
         // delivered. Repeating the resize on the second call changes nothing.
         b.aacPackets->at(1).resize(9216);
       }},
      {"negative priming", true, [](CafBuilder& b, auto&) { b.paktPrimingField = 0xFFFFFC00u; }},
      {"more frames than packets", true, [](CafBuilder& b, auto&) { b.paktValidFramesField = 3073; }},
      {"loop end past the samples", true, [](CafBuilder& b, auto&) { b.loopStart = 10; b.loopEnd = 2001; }},
      {"loop backwards", false, [](CafBuilder& b, auto&) { b.loopStart = 200; b.loopEnd = 100; }},
      {"IMA4 loop past its data", false, [](CafBuilder& b, auto&) {
         // The raised frame count lets the loop end of 2900000 pass as a sample position. What
         // remains wrong is that its packet lies far beyond the data of 3000 frames.
         b.samples = tone(3000, 1, 22050.0);
         b.paktValidFramesField = 3000000;
         b.loopStart = 10;
         b.loopEnd = 2900000;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CafBuilder b = c.isAac ? aac() : ima();
    // The first call sets the builder's fields; the second breaks the bytes
    // of the file built with them.
    std::vector<u8> file = b.build();
    c.breakIt(b, file);
    file = b.build();
    c.breakIt(b, file);
    const KxDTI* type = c.isAac ? &rSoundSourceAAC::DTI : &rSoundSourceIMA::DTI;
    // Both types use the path bad/case, each case overwriting the file of the one before, so every
    // request has to read the new contents.
    ASSERT_TRUE(writeResource(std::string("bad/case.") + (c.isAac ? "aac" : "ima"), text(file)));
    EXPECT_EQ(mpManager->requestResource(type, "bad\\case", sResource::REQUEST_NOW), nullptr);
    KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    EXPECT_EQ(mpManager->loadFromStream(&stream, type, "bad\\memory", 2), nullptr);
  }
}

// The same builder files, unbroken, load: the table above breaks only its field.
TEST_F(SoundSourceTest, SizesToTheEndAndShortTailsAreTaken) {
  CafBuilder b = givenAac({200, 300, 129, 250}, 1024, 2000);
  // A data size of all ones stands for "up to the end of the file" in CAF, which is allowed for
  // the last chunk.
  b.sizeField["data"] = ~u64(0);
  // Eleven bytes are one too few for a 12-byte chunk header, so no further chunk can be read from
  // them.
  b.trailing = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::vector<u8> file = b.build();
  ASSERT_TRUE(writeResource("ok/tail.aac", text(file)));
  auto* s = load<rSoundSourceAAC>("ok\\tail");
  ASSERT_NE(s, nullptr);
  // The data runs to the end of the file, tail included.
  EXPECT_EQ(s->getDataSize(), b.dataSize() + 11);
  EXPECT_EQ(s->getLoopStartPacket(), 0u);
  s->release();
  CafBuilder i;
  i.samples = tone(300, 2, 22050.0);
  i.channels = 2;
  ASSERT_TRUE(writeResource("ok/plain.ima", text(i.build())));
  auto* p = load<rSoundSourceIMA>("ok\\plain");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getChannels(), 2u);
  EXPECT_FALSE(p->isLoop());
  EXPECT_EQ(p->getLoopStart(), rSoundSource::NO_LOOP);
  p->release();
}

// The builder's IMA4 packets decode (by the public algorithm) close to its
// input, packet after packet.
TEST(CafBuilderTest, ImaPacketsDecodeToTheInput) {
  static const s32 steps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const s32 indices[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  const std::vector<s16> in = tone(1000, 2, 22050.0);
  const std::vector<u8> packets = CafBuilder::encodeIMA4(in, 2);
  // 1000 frames fill 15 packets and part of a 16th, so there are 16 packets for each of the two
  // channels, 34 bytes each.
  ASSERT_EQ(packets.size(), 16u * 2 * 34);
  double error = 0;
  for (u32 p = 0; p < 16; ++p)
    for (u32 c = 0; c < 2; ++c) {
      // Packets alternate by channel: packet p of channel c is block p * 2 + c.
      const u8* block = packets.data() + (p * 2 + c) * 34;
      // The big-endian header word holds the predictor in its upper 9 bits and the step index in
      // its lower 7. Both are taken afresh for every block, so an error cannot build up over
      // packets and wrong headers show up.
      s32 predictor = s16(u16(block[0] << 8 | block[1]) & 0xFF80);
      s32 index = block[1] & 0x7F;
      for (u32 i = 0; i < 64; ++i) {
        // The low half of each byte comes first: sample 0 is in bits 0 to 3 of block[2], sample 1
        // in bits 4 to 7.
        const u8 nibble = (block[2 + i / 2] >> ((i & 1) * 4)) & 0xF;
        const s32 step = steps[index];
        // Adds the step's fractions by bit, starting from an eighth for rounding. With step 16 and
        // nibble 5 the change is 2 + 16 + 4 = 22; bit 3 would make it negative.
        s32 delta = step >> 3;
        if (nibble & 4) delta += step;
        if (nibble & 2) delta += step >> 1;
        if (nibble & 1) delta += step >> 2;
        predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
        index = std::clamp(index + indices[nibble & 7], 0, 88);
        const u32 f = p * 64 + i;
        // The step adapts from its smallest over the first samples.
        if (f >= 32 && f < 1000) error = std::max(error, std::fabs(double(predictor - in[f * 2 + c])));
      }
    }
  EXPECT_LT(error, 400.0);
}

// The loader thread reads the source; the sound threads then share it.
TEST_F(SoundSourceTest, TheLockGuardsUsersAndPositionsAcrossThreads) {
  // With 300-byte packets 24 of them take 7200 bytes, so reads are limited by the packet count and
  // not by the buffer. The loop covers packets 2 to 30, which makes two reads a round and about
  // 100 wraps in 200 reads.
  CafBuilder b = givenAac(std::vector<u32>(40, 300), 1024, 39000);
  b.loopStart = 2000;
  b.loopEnd = 30000;
  ASSERT_TRUE(writeResource("bgm/shared.aac", text(b.build())));
  auto* queued = load<rSoundSourceAAC>("bgm\\shared", sResource::REQUEST_BACKGROUND | sResource::REQUEST_MARK);
  ASSERT_NE(queued, nullptr);
  // A request to load now waits for the loader.
  auto* s = load<rSoundSourceAAC>("bgm\\shared", sResource::REQUEST_NOW);
  // The same object comes back for both requests, each with its own reference. Dropping the first
  // therefore leaves the source alive for the rest of the test.
  ASSERT_EQ(s, queued);
  queued->release();
  ASSERT_TRUE(s->isLoaded());
  ASSERT_TRUE(s->isStreamed());
  // This user stays for the whole run. Without it a close in the loop below could be the last one
  // and shut the file while the other thread is reading.
  ASSERT_TRUE(s->open());
  std::atomic<bool> stop{false};
  std::atomic<u32> wraps{0};
  std::thread loader([&] {
    std::vector<u8> buffer(9216);
    rSoundSource::StreamRead r;
    r.pDest = buffer.data();
    r.filePosition = u32(b.dataOffset());
    r.loop = true;
    for (u32 i = 0; i < 200 && s->readStreamPackets(&r); ++i) wraps += r.wrapped;
    // Set after a failed read as well, so the main thread's loop ends in either case and the wrap
    // count shows the failure.
    stop.store(true);
  });
  u8 bytes[16];
  while (!stop.load()) {
    EXPECT_TRUE(s->open());
    // Moves the source's shared read position while the other thread streams. That thread keeps
    // its place in its own StreamRead, so its packets must not be affected.
    s->seekDataStart();
    EXPECT_EQ(s->readBytes(bytes, sizeof bytes, u32(b.dataOffset())), sizeof bytes);
    s->close();
  }
  // Joined before the count is checked and before the last close, so no read can still be running
  // when the file is let go.
  loader.join();
  EXPECT_GT(wraps.load(), 10u);
  s->close();
  EXPECT_EQ(s->getUserCount(), 0);
  s->release();
}

}  // namespace
