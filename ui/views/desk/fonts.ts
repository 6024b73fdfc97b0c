// The desk's first layout sets text in all three faces. A face not yet loaded then is set in
// its fallbacks, each looked up in the system's fonts at every size and weight, which costs
// more than the desk itself; asked for as soon as the desk's code runs, they are ready first.
const FACES = ['13px "Geist Variable"', '20px "Fraunces Variable"', '11px "JetBrains Mono Variable"'];

export function loadDeskFonts(): void {
  if (typeof document === 'undefined' || !document.fonts?.load) return;
  for (const face of FACES) document.fonts.load(face).catch(() => undefined);
}
