import { Ban, Flame, Megaphone, ShieldAlert, Tag } from 'lucide-react';

const MOTIFS: Record<string, { icon: typeof Tag; tint: string }> = {
  spam: { icon: Ban, tint: 'var(--wax)' },
  propaganda: { icon: Megaphone, tint: 'var(--brass)' },
  bloqueado: { icon: ShieldAlert, tint: 'var(--airmail)' },
  amenaza: { icon: Flame, tint: 'var(--wax-deep)' },
};

const SIZES = { sm: [22, 28, 10, 5], md: [34, 43, 15, 6.5], lg: [44, 56, 20, 8.5] } as const;

/** A perforated printed stamp, tilted a little, in its motif's tint. */
export function StampMark({ name, motif, size = 'md', showName = true }: { name: string; motif: string; size?: 'sm' | 'md' | 'lg'; showName?: boolean }) {
  const m = MOTIFS[motif] ?? { icon: Tag, tint: 'var(--calendar)' };
  const [w, h, icon, text] = SIZES[size];
  const Icon = m.icon;
  return (
    <span className="stamp" title={name} style={{ width: w, height: h, color: m.tint }}>
      <Icon size={showName ? icon : size === 'sm' ? 13 : 16} />
      {showName && (
        <span className="stamp__name" style={{ fontSize: text }}>
          {name.toUpperCase()}
        </span>
      )}
    </span>
  );
}
