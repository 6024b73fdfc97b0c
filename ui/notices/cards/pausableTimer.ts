// A card's time on screen: it runs out after its duration, stops while the pointer (or the
// focus) is on the card, and resumes with the time that was left.
export class PausableTimer {
  private handle: ReturnType<typeof setTimeout> | null = null;
  private startedAt = 0;
  private left: number;
  private done = false;

  constructor(
    duration: number,
    private readonly onExpire: () => void,
    private readonly now: () => number = () => Date.now(),
  ) {
    this.left = duration;
    if (duration > 0) this.resume();
    else this.done = true; // 0 keeps the card until the user acts
  }

  pause(): void {
    if (!this.handle) return;
    clearTimeout(this.handle);
    this.handle = null;
    this.left = Math.max(0, this.left - (this.now() - this.startedAt));
  }

  resume(): void {
    if (this.handle || this.done) return;
    this.startedAt = this.now();
    this.handle = setTimeout(() => {
      this.handle = null;
      this.done = true;
      this.onExpire();
    }, this.left);
  }

  cancel(): void {
    if (this.handle) clearTimeout(this.handle);
    this.handle = null;
    this.done = true;
  }
}
