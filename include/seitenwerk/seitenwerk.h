#pragma once
// The Seitenwerk PDF engine for programs that use it: the engine class TkvPDFEngine with its
// settings, pens, brushes, fonts and colours, bitmaps, JPEG images, metafiles and pictures
// loaded by file name, streams, encryption settings and the exceptions the engine raises.
// Everything is in namespace seitenwerk.

#include "pdf/kvPDFEng.h"
#include "platform/base/Colors.h"
#include "platform/base/Exceptions.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Streams.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/JpegImage.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "platform/pictures/Picture.h"
#include "security/kvPDFCrypt3.h"
