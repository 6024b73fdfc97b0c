// The pieces the weather pictures are drawn from, on a 64×64 canvas; each moves a little (SMIL, no script).
import type { ReactElement } from 'react';

const SUN = '#f4b63f';
const MOON = '#c9d3e6';
const CLOUD = '#dfe5ee';
const CLOUD_DARK = '#9aa6b8';
const RAIN = '#3b82c4';
const SNOW = '#9cc4e4';
const BOLT = '#f2c230';

export function Sun({ x = 32, y = 32, r = 11 }: { x?: number; y?: number; r?: number }): ReactElement {
  const rays = Array.from({ length: 8 }, (_, i) => {
    const a = (i * Math.PI) / 4;
    return <line key={i} x1={x + Math.cos(a) * (r + 4)} y1={y + Math.sin(a) * (r + 4)} x2={x + Math.cos(a) * (r + 9)} y2={y + Math.sin(a) * (r + 9)} />;
  });
  return (
    <g>
      <g stroke={SUN} strokeWidth="3" strokeLinecap="round">
        {rays}
        <animateTransform attributeName="transform" type="rotate" from={`0 ${x} ${y}`} to={`45 ${x} ${y}`} dur="6s" repeatCount="indefinite" />
      </g>
      <circle cx={x} cy={y} r={r} fill={SUN} />
    </g>
  );
}

export function Moon({ x = 32, y = 30, r = 12 }: { x?: number; y?: number; r?: number }): ReactElement {
  return (
    <path d={`M${x + r * 0.3} ${y - r} a${r} ${r} 0 1 0 ${r * 0.7} ${r * 1.6} a${r * 0.85} ${r * 0.85} 0 0 1 ${-r * 0.7} ${-r * 1.6}z`} fill={MOON}>
      <animateTransform attributeName="transform" type="rotate" values={`-6 ${x} ${y};6 ${x} ${y};-6 ${x} ${y}`} dur="8s" repeatCount="indefinite" />
    </path>
  );
}

export function Cloud({ dark = false, dy = 0, scale = 1 }: { dark?: boolean; dy?: number; scale?: number }): ReactElement {
  return (
    <g transform={`translate(${32 - 32 * scale} ${dy + 30 - 30 * scale}) scale(${scale})`}>
      <path
        d="M18 46h30a10 10 0 0 0 0-20 14 14 0 0 0-27-3 11 11 0 0 0-3 23z"
        fill={dark ? CLOUD_DARK : CLOUD}
        stroke={dark ? '#7d889a' : '#b9c3d1'}
        strokeWidth="1.5"
      >
        <animateTransform attributeName="transform" type="translate" values="-1 0;1 0;-1 0" dur="7s" repeatCount="indefinite" />
      </path>
    </g>
  );
}

function falling(children: ReactElement, i: number, dur = 1.2): ReactElement {
  return (
    <g key={i}>
      {children}
      <animateTransform attributeName="transform" type="translate" values="0 -3;0 4" dur={`${dur}s`} begin={`${i * 0.3}s`} repeatCount="indefinite" />
      <animate attributeName="opacity" values="1;0" dur={`${dur}s`} begin={`${i * 0.3}s`} repeatCount="indefinite" />
    </g>
  );
}

export function Drops({ count = 3, light = false }: { count?: number; light?: boolean }): ReactElement {
  const xs = [24, 32, 40].slice(0, count);
  return (
    <g stroke={RAIN} strokeWidth={light ? 2 : 3} strokeLinecap="round">
      {xs.map((x, i) => falling(<line x1={x} y1={50} x2={x - 2} y2={light ? 54 : 58} />, i))}
    </g>
  );
}

export function Flakes(): ReactElement {
  return <g fill={SNOW}>{[24, 32, 40].map((x, i) => falling(<circle cx={x} cy={53} r={2.6} />, i, 2))}</g>;
}

export function Sleet(): ReactElement {
  return (
    <g>
      {falling(<line x1={25} y1={50} x2={23} y2={57} stroke={RAIN} strokeWidth={3} strokeLinecap="round" />, 0)}
      {falling(<circle cx={33} cy={54} r={2.6} fill={SNOW} />, 1, 2)}
      {falling(<line x1={41} y1={50} x2={39} y2={57} stroke={RAIN} strokeWidth={3} strokeLinecap="round" />, 2)}
    </g>
  );
}

export function Hail(): ReactElement {
  return (
    <g fill="#e8eef5" stroke={SNOW}>
      {[24, 32, 40].map((x, i) => falling(<circle cx={x} cy={54} r={3} />, i, 0.9))}
    </g>
  );
}

export function Bolt(): ReactElement {
  return (
    <path d="M34 40l-7 11h6l-3 10 9-13h-6l4-8z" fill={BOLT}>
      <animate attributeName="opacity" values="1;1;0.2;1" dur="2.4s" repeatCount="indefinite" />
    </path>
  );
}

export function FogLines({ top = 46 }: { top?: number }): ReactElement {
  return (
    <g stroke="#aab4c3" strokeWidth="3" strokeLinecap="round">
      {[0, 6, 12].map((dy, i) => (
        <line key={i} x1={14 + i * 2} y1={top + dy} x2={50 - i * 2} y2={top + dy}>
          <animateTransform attributeName="transform" type="translate" values="-2 0;2 0;-2 0" dur={`${4 + i}s`} repeatCount="indefinite" />
        </line>
      ))}
    </g>
  );
}

export function Gusts(): ReactElement {
  return (
    <g stroke="#8fa0b6" strokeWidth="3" strokeLinecap="round" fill="none">
      <path d="M10 26h30a6 6 0 1 0-6-6" />
      <path d="M10 36h40a6 6 0 1 1-6 6" />
      <path d="M10 46h22" />
      <animateTransform attributeName="transform" type="translate" values="-2 0;3 0;-2 0" dur="3s" repeatCount="indefinite" />
    </g>
  );
}
