// index.html draws the main window's start look before any script runs; the page's first
// commit takes it away in its layout phase, so the same frame shows what React drew.
export function dropStartLook(): void {
  document.getElementById('start-look')?.remove();
}
