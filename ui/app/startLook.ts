// index.html draws the main window's start look before any script runs; it stays until the page's
// first screen other than the start look commits, which takes it away in its layout phase, so the
// same frame shows what React drew.
export function dropStartLook(): void {
  document.getElementById('start-look')?.remove();
}

// The static start look is on screen: the shell marked the window and no screen has taken it away.
export function startLookShown(): boolean {
  return document.documentElement.hasAttribute('data-start') && document.getElementById('start-look') !== null;
}
