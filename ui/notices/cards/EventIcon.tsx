import { safeDataUrl } from '../../shared/safe';

/** An event's icon: a picture only from a data URL, a short sign (an emoji) as text, else nothing. */
export function EventIcon({ icon, size }: { icon?: string | null; size: number }) {
  if (!icon) return null;
  const url = safeDataUrl(icon);
  if (url) return <img className="notice-icon" src={url} alt="" width={size} height={size} />;
  if ([...icon].length <= 3)
    return (
      <span className="notice-icon" style={{ fontSize: `${size}px` }} aria-hidden="true">
        {icon}
      </span>
    );
  return null;
}
