// The five built-in pictures of the "Navidad" set, drawn by hand; they move a little on their own.
const svg = (body: string) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">${body}</svg>`;
const sway = (cx: number, cy: number) =>
  `<animateTransform attributeName="transform" type="rotate" values="-4 ${cx} ${cy};4 ${cx} ${cy};-4 ${cx} ${cy}" dur="3s" repeatCount="indefinite"/>`;

export const navidadPictures: Readonly<Record<string, string>> = {
  'CatChristmas.svg': svg(
    `<g>${sway(32, 56)}<path d="M16 56c0-14 6-24 16-24s16 10 16 24z" fill="#4b4b55"/><circle cx="32" cy="28" r="12" fill="#4b4b55"/>` +
      `<path d="M21 22l2-12 8 8zM43 22l-2-12-8 8z" fill="#4b4b55"/><circle cx="27" cy="27" r="2" fill="#f5d547"/><circle cx="37" cy="27" r="2" fill="#f5d547"/>` +
      `<path d="M20 18l12-14 12 14z" fill="#c7362f"/><circle cx="32" cy="4" r="3" fill="#fff"/><rect x="19" y="17" width="26" height="4" rx="2" fill="#fff"/></g>`,
  ),
  'Ginger.svg': svg(
    `<g>${sway(32, 32)}<circle cx="32" cy="14" r="9" fill="#b8742f"/><path d="M22 24h20l10 10-4 4-6-6v12l6 16h-8l-6-12-6 12h-8l6-16V32l-6 6-4-4z" fill="#b8742f"/>` +
      `<circle cx="29" cy="12" r="1.5" fill="#fff"/><circle cx="35" cy="12" r="1.5" fill="#fff"/><path d="M28 17q4 3 8 0" stroke="#fff" stroke-width="1.5" fill="none"/>` +
      `<circle cx="32" cy="30" r="2" fill="#c7362f"/><circle cx="32" cy="37" r="2" fill="#1f9e8f"/></g>`,
  ),
  'Reno.svg': svg(
    `<g>${sway(32, 40)}<path d="M24 14l-6-10M24 14l-10-4M40 14l6-10M40 14l10-4" stroke="#7a4a22" stroke-width="3" stroke-linecap="round"/>` +
      `<ellipse cx="32" cy="32" rx="12" ry="16" fill="#9a6232"/><circle cx="27" cy="28" r="2" fill="#222"/><circle cx="37" cy="28" r="2" fill="#222"/>` +
      `<circle cx="32" cy="44" r="5" fill="#d62f2f"><animate attributeName="opacity" values="1;0.5;1" dur="1.5s" repeatCount="indefinite"/></circle></g>`,
  ),
  'Santa.svg': svg(
    `<g>${sway(32, 56)}<circle cx="32" cy="34" r="14" fill="#f2c9a5"/><path d="M18 40q14 26 28 0q-4 8-14 8t-14-8z" fill="#fff"/>` +
      `<path d="M16 26q16-26 34-8l2 10H16z" fill="#c7362f"/><rect x="14" y="24" width="36" height="6" rx="3" fill="#fff"/><circle cx="52" cy="28" r="4" fill="#fff"/>` +
      `<circle cx="27" cy="34" r="1.8" fill="#333"/><circle cx="37" cy="34" r="1.8" fill="#333"/><circle cx="32" cy="38" r="2.5" fill="#e0826a"/></g>`,
  ),
  'Tree.svg': svg(
    `<g><path d="M32 4l14 20h-6l10 14h-7l11 14H10l11-14h-7l10-14h-6z" fill="#1f7a4a"/><rect x="28" y="52" width="8" height="8" fill="#7a4a22"/>` +
      `<circle cx="26" cy="30" r="2.5" fill="#f2c230"><animate attributeName="opacity" values="1;0.3;1" dur="1.2s" repeatCount="indefinite"/></circle>` +
      `<circle cx="38" cy="40" r="2.5" fill="#c7362f"><animate attributeName="opacity" values="0.3;1;0.3" dur="1.2s" repeatCount="indefinite"/></circle>` +
      `<circle cx="30" cy="46" r="2.5" fill="#3b82c4"/><path d="M32 0l2 4h-4z" fill="#f2c230"/></g>`,
  ),
};
