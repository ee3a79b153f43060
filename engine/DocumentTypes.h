/*
 * Supplies the small value types that the rest of the engine passes around: coordinates held as
 * doubles, and scoped enumerations that name each choice. TkvUnitType feeds UnitConversionFactor,
 * whose result turns a caller's length into the native units in which items and settings store
 * theirs. Kinds that can apply together are wrapped in TSet, so one value carries a whole
 * combination, while the remaining enumerations hold a single choice.
 */
#pragma once
// Value types and enumerations shared by the engine, its items and its settings objects. Every
// enumeration keeps the ordinal order that stored settings rely on.

#include <vector>

#include "platform/base/BiDiMode.h"
#include "platform/base/Set.h"

namespace seitenwerk {

// An aggregate, so {1, 2, 3, 4} fills Left, Top, Right and Bottom in that order; reordering the
// members would silently change such initialisers. Nothing here keeps Left below Right, and the
// settings classes also use the type for four internal margins, where Right is a distance and not
// a coordinate.
struct TkvRect {
  // Equality compares the doubles exactly, so two rectangles that differ only by conversion
  // rounding count as different.
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  bool operator==(const TkvRect&) const = default;
};

struct TkvPoint {
  double X = 0;
  double Y = 0;
  bool operator==(const TkvPoint&) const = default;
};

using TkvPoints = std::vector<TkvPoint>;

// Measurement units of the lengths a caller passes in.
enum class TkvUnitType { muPixels, muInches, muMM, muPoints, muTwips };
// Native units (screen pixels) per unit.
double UnitConversionFactor(TkvUnitType unit);

enum class TkvReferencePoint { rpPage, rpMargin, rpBand };

enum class TkvItemsToRenderKind { irText, irImage, irShape };
using TkvItemsToRender = TSet<TkvItemsToRenderKind>;

enum class TkvCapabilityKind {
  ckText, ckImage, ckShape, ckHeader, ckFooter, ckWatermark, ckStamp, ckImageStretch, ckImageFrame, ckInputRes
};
using TkvCapabilities = TSet<TkvCapabilityKind>;

enum class TkvEngineStatus { esNone, esStarted, esFinished, esCancelled, esError };

enum class TkvBandType { btContent, btHeader, btFooter, btWatermark, btStamp };

enum class TkvBackgroundDisplayType {
  dtTile, dtTopLeft, dtTopCenter, dtTopRight, dtCenterLeft, dtCenter, dtCenterRight, dtBottomLeft, dtBottomCenter,
  dtBottomRight
};

// Custom needs its own branch wherever a size is looked up, because it has no entry in inches.
enum class TkvPaperSize {
  Letter, LetterSmall, Tabloid, Ledger, Legal, Statement, Executive, A3, A4, A4Small, A5, B4, B5, Folio, Quarto,
  ps10X14, ps11X17, Note, Env10, Env11, Env12, Env14, CSheet, DSheet, ESheet, EnvDL, EnvC5, EnvC3, EnvC4, EnvC6,
  EnvC65, EnvB4, EnvB5, EnvB6, EnvItaly, EnvMonarch, EnvPersonal, FanfoldUS, FanfoldStdGerman, ISOB4, Custom
};

enum class TPrinterOrientation { poPortrait, poLandscape };

enum class TkvShapeType {
  stLine, stRectangle, stRoundRect, stEllipse, stPolygon, stPolyLine, stArc, stChord, stPie, stPolyBezier
};

enum class TkvPenJoinStyle { pjsNone, pjsBevel, pjsMiter, pjsRound };
enum class TkvPenCapStyle { pcsNone, pcsRound, pcsSquare, pcsFlat };

enum class TkvPathOperation {
  poBeginPath, poEndPath, poCloseFigure, poAbortPath, poFillPath, poStrokeAndFillPath, poStrokePath, poSelectClipPath
};

enum class TkvHAlignment { haLeft, haRight, haCenter, haJustify, haGeneral };
enum class TkvVAlignment { vaTop, vaCenter, vaBottom };

enum class TkvOutputImageFormat { ifBMP, ifJPEG, ifGIF, ifPNG, ifMetafile, ifCCITT3, ifCCITT4 };

enum class TkvTextRenderMode { trmFill, trmStroke, trmFillStroke };
enum class TkvTextRise { trNormal, trSuperscript, trSubscript };

// Result of a modal setup dialog.
enum class TModalResult { mrNone, mrOk, mrCancel };

}  // namespace seitenwerk
