export function MailGlyph({ size = 28 }: { size?: number }) {
  return (
    <svg className="pel-glyph" width={size} height={size} viewBox="0 0 32 32" fill="none" aria-hidden="true">
      <rect x="4" y="8" width="24" height="17" rx="3" stroke="currentColor" strokeWidth="2" />
      <path d="M5 10l11 8 11-8" stroke="currentColor" strokeWidth="2" strokeLinejoin="round" />
      <path d="M9 21h6" stroke="var(--wax)" strokeWidth="2.4" strokeLinecap="round" />
    </svg>
  );
}

export function AppMark({ compact = false }: { compact?: boolean }) {
  return (
    <span className="pel-appmark">
      <span className="pel-appmark__tile">
        <MailGlyph size={22} />
      </span>
      {!compact && <span className="pel-appmark__name">Pelmora</span>}
    </span>
  );
}
