import { startLookShown } from './startLook';

// The same look as the static start look in index.html, in both themes: one hands over to the other.
// While the static one shows, this draws nothing over it.
export function StartupScreen() {
  if (startLookShown()) return null;
  return (
    <main className="grid h-screen place-items-center bg-stone-100 text-stone-700 [.dark_&]:bg-[#0e1224] [.dark_&]:text-[#9aa3c4]" data-testid="startup">
      <div className="flex flex-col items-center gap-3">
        <svg width="48" height="36" viewBox="0 0 48 36" aria-hidden>
          <rect x="1" y="1" width="46" height="34" rx="4" fill="none" stroke="currentColor" strokeWidth="2" />
          <path d="M2 3 L24 20 L46 3" fill="none" stroke="currentColor" strokeWidth="2" />
        </svg>
        <span className="font-mono text-xs tracking-widest">Pelmora</span>
      </div>
    </main>
  );
}
