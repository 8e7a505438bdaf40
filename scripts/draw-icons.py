# Draws the toolbar, profile panel, multi-action delay and password reveal icons
# (resources/images):
#   python3 scripts/draw-icons.py resources/images
import zlib, struct, math, sys
N=64
def png(path, alpha, w=N, h=N):
    raw=b''
    for y in range(h):
        raw+=b'\x00'+b''.join(bytes((208,208,208,max(0,min(255,int(alpha(x+0.5,y+0.5)*255))))) for x in range(w))
    def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
    open(path,'wb').write(b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',w,h,8,6,0,0,0))+chunk(b'IDAT',zlib.compress(raw,9))+chunk(b'IEND',b''))
def cov(d): return max(0.0,min(1.0,0.5-d))
def seg(px,py,ax,ay,bx,by):
    dx,dy=bx-ax,by-ay; t=max(0,min(1,((px-ax)*dx+(py-ay)*dy)/(dx*dx+dy*dy))); return math.hypot(px-ax-t*dx,py-ay-t*dy)
def rrect(px,py,x0,y0,x1,y1,r):
    cx,cy=(x0+x1)/2,(y0+y1)/2; hx,hy=(x1-x0)/2-r,(y1-y0)/2-r
    qx,qy=abs(px-cx)-hx,abs(py-cy)-hy
    return math.hypot(max(qx,0),max(qy,0))+min(max(qx,qy),0)-r
def union(*a): return max(a)
# forum: speech bubble outline with three dots
def forum(x,y):
    d=abs(rrect(x,y,6,8,58,44,9))-2.5
    tail=min(seg(x,y,18,44,14,56),seg(x,y,14,56,30,44))-2.5
    dots=min(math.hypot(x-20,y-26),math.hypot(x-32,y-26),math.hypot(x-44,y-26))-3.5
    return union(cov(d),cov(tail),cov(dots))
# store: shopping bag
def store(x,y):
    body=abs(rrect(x,y,10,22,54,58,5))-2.5
    handle=abs(math.hypot(x-32,y-22)-11)-2.5 if y<22 else 99
    return union(cov(body),cov(handle))
# question mark in a circle
def question(x,y):
    ring=abs(math.hypot(x-32,y-32)-27)-2.5
    a=math.atan2(y-26,x-32); r=math.hypot(x-32,y-26)
    arc=abs(r-9)-2.5 if (a<math.pi/2 or a>math.pi*0.95 or a<-0.0) and not (0.9<a<math.pi*0.95) else 99
    stem=seg(x,y,32,35,32,40)-2.5
    hook=seg(x,y,38,33,32,36)-2.5 if True else 99
    dot=math.hypot(x-32,y-47)-3
    return union(cov(ring),cov(arc),cov(stem),cov(hook),cov(dot))
# settings: gear
def gear(x,y):
    r=math.hypot(x-32,y-32); a=math.atan2(y-32,x-32)
    teeth=8; t=(math.cos(a*teeth)+1)/2
    outer=20+7*(1 if t>0.5 else 0)
    body=r-outer
    hole=8-r
    return min(cov(body),cov(hole))
base=sys.argv[1]
png(base+'/forum.png',forum); png(base+'/Store/store.png',store); png(base+'/question_icon.png',question); png(base+'/setting.png',gear)
# profile panel tools: plus, minus, pencil
def plus(x,y): return max(cov(seg(x,y,32,14,32,50)-3),cov(seg(x,y,14,32,50,32)-3))
def minus(x,y): return cov(seg(x,y,14,32,50,32)-3)
def pencil(x,y):
    body=seg(x,y,20,44,44,20)-5.5
    tip=seg(x,y,14,50,19,45)-2.5
    return max(cov(abs(body+2.5)-2.5) if body<0 else cov(body),cov(tip))
import os
os.makedirs(base+'/Profile',exist_ok=True)
png(base+'/Profile/add.png',plus); png(base+'/Profile/remove.png',minus); png(base+'/Profile/edit.png',pencil)
# multi-action delays (100 x 48): a key pressed then released; one key, then the next
def key(x,y,x0): return cov(abs(rrect(x,y,x0,10,x0+28,38,5))-2)
def arrow(x,y,x0,x1,cy,up):
    mid=(x0+x1)/2; tip=cy-10 if up else cy+10; back=7 if up else -7
    stem=seg(x,y,mid,cy-10,mid,cy+10)
    head=min(seg(x,y,mid,tip,mid-6,tip+back),seg(x,y,mid,tip,mid+6,tip+back))
    return cov(min(stem,head)-1.8)
def keydownup(x,y): return max(key(x,y,36),arrow(x,y,4,28,24,False),arrow(x,y,72,96,24,True))
def keykey(x,y):
    right=min(seg(x,y,40,24,60,24),seg(x,y,60,24,53,18),seg(x,y,60,24,53,30))
    return max(key(x,y,6),key(x,y,66),cov(right-1.8))
png(base+'/keydownup.png',keydownup,100,48); png(base+'/keykey.png',keykey,100,48)
# password reveal (24 x 24): an eye, the outline of a lens and its pupil
def eye(x,y):
    k=16/3; r=k+6
    lens=max(math.hypot(x-12,y-12-k)-r,math.hypot(x-12,y-12+k)-r)
    return max(cov(abs(lens)-0.8),cov(math.hypot(x-12,y-12)-3.4))
png(base+'/password_show.png',eye,24,24)
