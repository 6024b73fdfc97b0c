// The readings of the weather panel: the UV class and the two dial needles.
export type UvClass = 'low' | 'moderate' | 'high' | 'veryHigh' | 'extreme';

export function uvClass(uv: number | null | undefined): UvClass | null {
  if (uv == null || !Number.isFinite(uv)) return null;
  if (uv < 3) return 'low';
  if (uv < 6) return 'moderate';
  if (uv < 8) return 'high';
  if (uv < 11) return 'veryHigh';
  return 'extreme';
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** −120° at UV 0 to +120° at 12 and above. */
export function uvNeedleAngle(uv: number | null | undefined): number {
  const v = uv != null && Number.isFinite(uv) ? uv : 0;
  return -120 + (clamp(v, 0, 12) / 12) * 240;
}

/** −120° at 960 hPa to +120° at 1060; a missing reading stands at 1013. */
export function pressureNeedleAngle(hpa: number | null | undefined): number {
  const v = hpa != null && Number.isFinite(hpa) ? hpa : 1013;
  return -120 + ((clamp(v, 960, 1060) - 960) / 100) * 240;
}
