#include "render/modeldraw.h"

#include "engine/environment.h"
#include "engine/fixmatrix.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "render/accelbackend.h"
#include "render/model.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "render/vram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t flatshadowdepth = 0x10000;

namespace {

// The instance's object while its callback runs, and what the passes share.
const ObjRecord* drawing;
float lighting[12];       // the lighting matrix as floats
float camera[12];         // the camera (fixed stack 1 at the callback's start) as floats
float world[12];          // model to world, for the shadow

struct Corner {
    float x, y, q;        // screen x, y and 1/z; near corners: eye x, y
    float u, v;
    uint32_t colour;
    bool near;
};

uint32_t argb(uint32_t alpha, uint32_t r, uint32_t g, uint32_t b) { return alpha << 24 | r << 16 | g << 8 | b; }

// A stadium vertex's shade byte brightened: 1.5 s + 75 rounded half up, at most 255 (in integers:
// the half of an odd 3 s rounds up).
uint32_t stadiumshade(uint32_t s) { return std::min<uint32_t>(255, 75 + (3 * s + 1) / 2); }

int32_t fixedangle(float radians) { return int32_t(std::lround(radians * 2048.0 * 0.3184713375796178)); }

void rotx(float a) {
    mathbackend().FMatRotX(a);
    rotatematrix2x(fixedangle(a));
}
void roty(float a) {
    mathbackend().FMatRotY(a);
    rotatematrix2y(fixedangle(a));
}
void rotz(float a) {
    mathbackend().FMatRotZ(a);
    rotatematrix2z(fixedangle(a));
}

bool isstadium(const ObjRecord* object) { return object && fieldobjects()->stadium == object; }

void mapfloat(const float m[12], const float in[3], float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = in[0] * m[i] + in[1] * m[3 + i] + in[2] * m[6 + i] + m[9 + i];
}

// The point where the segment from a near corner to a front one crosses depth 10, projected.
Corner clipcorner(const Corner& a, const Corner& b, float d, float cx, float cy) {
    float za = 1.0f / a.q, zb = 1.0f / b.q;
    float t = (MODEL_NEAR - za) / (zb - za);
    // A front corner's eye position from its screen position; a near one carries its eye x, y.
    float bx = (b.x - cx) / d * zb, by = (b.y - cy) / d * zb;
    float x = a.x + (bx - a.x) * t, y = a.y + (by - a.y) * t;
    Corner p = a;
    p.x = cx + d / MODEL_NEAR * x;
    p.y = cy + d / MODEL_NEAR * y;
    p.q = 1.0f / MODEL_NEAR;
    p.u = a.u + (b.u - a.u) * t;
    p.v = a.v + (b.v - a.v) * t;
    p.near = false;
    return p;
}

// Culled when the signed area is zero or positive (negative or zero after an odd number of swaps).
bool culled(const Corner& p, const Corner& q, const Corner& r, bool odd) {
    float area = (q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y);
    return odd ? area <= 0.0f : area >= 0.0f;
}

// The view's rectangle in the corners' coordinates (the whole screen and the view both, so nothing
// a view shows lies outside it).
struct Bounds {
    float x0, y0, x1, y1;
};
Bounds viewbounds() {
    if (!currentview) return Bounds{-1e30f, -1e30f, 1e30f, 1e30f};
    const ViewRec& v = *currentview;
    return Bounds{std::min(0.0f, float(v.x)), std::min(0.0f, float(v.y)), std::max(float(v.width), float(v.right)),
                  std::max(float(v.height), float(v.bottom))};
}

// A triangle whose corners all lie on or past one edge of the view covers no pixel centre in it.
// (One branch: the extremes compared without short cuts, as most faces come out the same way.)
bool outside(const Bounds& b, float px, float py, float qx, float qy, float rx, float ry) {
    const float minx = std::min(std::min(px, qx), rx), maxx = std::max(std::max(px, qx), rx);
    const float miny = std::min(std::min(py, qy), ry), maxy = std::max(std::max(py, qy), ry);
    return (maxx <= b.x0) | (minx >= b.x1) | (maxy <= b.y0) | (miny >= b.y1);
}
bool outside(const Bounds& b, const Corner& p, const Corner& q, const Corner& r) {
    return outside(b, p.x, p.y, q.x, q.y, r.x, r.y);
}
// The same for three projected vertices (x, y, 1/z each).
bool outside(const Bounds& b, const float* p, const float* q, const float* r) {
    return outside(b, p[0], p[1], q[0], q[1], r[0], r[1]);
}

void emit(const Corner& a, const Corner& b, const Corner& c, float qscale, bool shadow) {
    begindraw(PRIM_TRIANGLE);
    if (!vertexptr) return;
    const Corner* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const Corner& k = *corners[i];
        float q = shadow ? MODEL_SHADOWQ : k.q * qscale;
        vertexptr[i] = RenderVertex{k.x, k.y, q, k.colour, k.u, k.v, q};
    }
    commitdraw();
}

}  // namespace

uint8_t facelightlevel(float n) {
    float level = n >= 0.0f ? n * 96.0f + 204.0f : n * 92.0f + 204.0f;
    return uint8_t(std::lround(std::clamp(level, 0.0f, 255.0f)));
}

void buildmodeltransform(ModelInstance* mi, float x, float y, float z) {
    float position[3] = {mi->position[0], mi->position[1], mi->position[2]};
    if (mi->flags & MODEL_FIELDUNITS) {
        float k = (currentview && (currentview->flags & VIEW_MIRRORED)) ? -FIELDTOWORLD : FIELDTOWORLD;
        position[0] = x * k;
        position[1] = y * k;
        position[2] = z * FIELDTOWORLD;
    }
    mathbackend().FVecTrans(position);
    const float* r = mi->rotation;
    if ((mi->flags & MODEL_FIELDUNITS) && (mi->flags & MODEL_ZYX)) {
        rotz(r[2]);
        roty(r[1]);
        rotx(r[0]);
    } else if ((mi->flags & MODEL_FIELDUNITS) && (mi->flags & MODEL_POSED)) {
        rotz(mi->heading);
        roty(-r[2]);
        rotz(r[1]);
        rotx(r[0]);
    } else {
        rotx(r[0]);
        roty(r[1]);
        rotz(r[2]);
    }
    mathbackend().FMatScale(mi->scale[0], mi->scale[1], mi->scale[2]);
}

int projectmodel(ModelInstance* mi) {
    uint32_t n = mi->vertices.count;
    if (!n) return 1;
    float m[12];
    getmatrix(m);
    pushmatrixf(0, m);
    transformarrayto(0, &mi->vertices, &mi->eye);
    if (currentview) MATH_setview(int16_t(currentview->focal), int16_t(currentview->width), int16_t(currentview->height));
    loadscreenmatrix(0);
    transformarrayto(0, &mi->vertices, &mi->screen);
    popmatrixf(0);
    transformarray(&mi->eye, 0, n);
    transformarray(&mi->screen, 0, n);
    if (!mi->eye.data || !mi->screen.data || !mi->nearflags) return 1;
    for (uint32_t i = 0; i < n; ++i) {
        float* s = mi->screen.data + 3 * i;
        const float* e = mi->eye.data + 3 * i;
        mi->nearflags[i] = e[2] < MODEL_NEAR;
        if (mi->nearflags[i]) {
            s[0] = e[0];
            s[1] = e[1];
            s[2] = 1.0f / e[2];
        }
    }
    return 1;
}

void lightmodelfaces(const uint8_t* normals, uint8_t* levels, uint32_t count) {
    for (uint32_t f = 0; f < count; ++f) {
        float v[3];
        std::memcpy(v, normals + 12 * f, 12);
        levels[f] = facelightlevel(v[0] * lighting[2] + v[1] * lighting[5] + v[2] * lighting[8]);
    }
}

void drawmodeltriangles(ModelInstance* mi, int shadowpass, int decalpass) {
    const ModelData& m = mi->model;
    if (!m.base || !mi->nearflags) return;
    const float* source = shadowpass ? mi->shadow : mi->screen.data;
    if (!source) return;
    float d = currentview ? float(currentview->focal) : 1.0f;
    float cx = currentview ? currentview->width * 0.5f : 0.0f, cy = currentview ? currentview->height * 0.5f : 0.0f;
    if (d <= 0.0f) d = 1.0f;
    const uint32_t saved[4] = {getrenderstate(RS_DEPTHWRITE), getrenderstate(RS_DEPTHCOMPARE), getrenderstate(RS_ALPHAREF),
                               getrenderstate(RS_ALPHATEST)};
    setrenderstate(RS_FILTER, 1);
    bool stadium = isstadium(drawing);
    const FieldObjects* field = fieldobjects();
    const GlideBoard* board = GLIDE_board();
    bool stage = (mi->flags & MODEL_SECONDSTAGE) && drawing && field->surface == drawing && field->second && board &&
                 board->texunits > 1;
    if (stage) {
        setrenderstate(RS_TEXTURE, field->second->page);
        setrenderstate(RS_COLOUROP, 2);
        pushtexturestage();
    }
    if (mi->flags & MODEL_LOD) setrenderstatef(RS_LODBIAS, mi->bias);
    const EnvLight* env = ENV_get();
    uint32_t version = MD_u32(m, MD_VERSION);
    uint32_t faces = MD_u32(m, MD_FACECOUNT), facesize = modelelementsize(m);
    uint32_t materials = MD_u32(m, MD_MATERIALS);
    uint32_t vertexcount = std::min(MD_u32(m, MD_VERTEXCOUNT), mi->vertices.count);
    uint32_t texturecount = MD_u32(m, MD_TEXTURECOUNT);
    int64_t previous = -1;
    bool textured = false;
    const uint32_t instancealpha = uint32_t(std::lround(std::clamp(mi->alpha, 0.0f, 1.0f) * 255.0f));
    uint32_t alpha = 0;
    float texwidth = 0, texheight = 0, texx = 0, texy = 0;
    const Bounds bounds = viewbounds();
    const uint8_t* const firstface = m.base + MD_u32(m, MD_FACES);
    // The alpha test states every face sets: set again only when they change (a state set to its
    // value changes nothing). Nothing else in the loop sets them.
    const uint32_t unset = 0xFFFFFFFFu;
    uint32_t alpharef = unset;
    auto alphastates = [&] {
        const uint32_t ref = (!shadowpass && textured && stadium) ? 252 : 0;
        if (ref == alpharef) return;
        alpharef = ref;
        setrenderstate(RS_ALPHAREF, ref);
        setrenderstate(RS_ALPHATEST, 6);
    };
    for (uint32_t f = 0; f < faces; ++f) {
        const uint8_t* face = firstface + size_t(f) * facesize;
        uint16_t material, decal;
        std::memcpy(&material, face, 2);
        std::memcpy(&decal, face + 2, 2);
        if (!shadowpass && (decal != 0) != (decalpass != 0)) continue;
        // A repainted part (patchmodeltexture) may overlap the faces in a malformed file: indices are
        // checked again here, where they are used.
        uint32_t index[3];
        std::memcpy(index, face + 4, 12);
        if (index[0] >= vertexcount || index[1] >= vertexcount || index[2] >= vertexcount ||
            uint64_t(materials) + (uint64_t(material) + 1) * MD_MATERIALBYTES > m.size)
            continue;
        uint32_t mo = materials + material * MD_MATERIALBYTES;
        if (material != previous) {
            const uint32_t mflags = MD_u32(m, mo);
            previous = material;
            textured = mflags & MAT_TEXTURED;
            // The faces' alpha: the material's own times the instance's, the instance's, or the light's
            // for the shadow; the same for every face of the material.
            if (mflags & MAT_ALPHA)
                alpha = uint32_t(std::lround(std::clamp(MD_f32(m, mo + 44) * mi->alpha, 0.0f, 1.0f) * 255.0f));
            else
                alpha = shadowpass ? env->lightlevel : instancealpha;
            uint32_t slot = MD_u32(m, mo + 36);
            const TexRect* texture = textured && slot < texturecount ? mi->textures[slot] : nullptr;
            if (texture) {
                setrenderstate(RS_TEXTURE, texture->page);
                setrenderstate(RS_COLOUROP, 1);
                texwidth = texture->width;
                texheight = texture->height;
                texx = texture->x;
                texy = texture->y;
            } else {
                setrenderstate(RS_TEXTURE, 0xFFFFFFFF);
                setrenderstate(RS_COLOUROP, 0);
                texwidth = texheight = texx = texy = 0;
            }
        }
        if (alpha == 0) continue;
        const float* s[3] = {source + 3 * index[0], source + 3 * index[1], source + 3 * index[2]};
        const bool near[3] = {mi->nearflags[index[0]] != 0, mi->nearflags[index[1]] != 0, mi->nearflags[index[2]] != 0};
        // Faces off the view are not sent, their states left as a sent one's (near corners hold eye
        // positions: those are tested once clipped).
        if (!near[0] && !near[1] && !near[2] && outside(bounds, s[0], s[1], s[2])) {
            alphastates();
            continue;
        }
        // Corners, near ones first: each near corner swaps into the next front position.
        Corner c[3];
        for (int k = 0; k < 3; ++k) {
            float uv[2];
            std::memcpy(uv, face + 16 + 8 * k, 8);
            c[k] = Corner{s[k][0], s[k][1], s[k][2], texwidth * uv[0] + texx, texheight * uv[1] + texy, 0, near[k]};
        }
        // Colours.
        uint8_t level = mi->facelight ? mi->facelight[f] : 255;
        if (shadowpass) {
            for (Corner& k : c) k.colour = argb(alpha, env->ambient[0], env->ambient[1], env->ambient[2]);
        } else if (!textured) {
            uint32_t r = m.base[mo + 8], g = m.base[mo + 9], b = m.base[mo + 10];
            if (mi->flags & (MODEL_LIGHTUNTEXTURED | MODEL_LIGHTALWAYS)) {
                r = r * level / 255;
                g = g * level / 255;
                b = b * level / 255;
            }
            for (Corner& k : c) k.colour = argb(alpha, r, g, b);
        } else if (mi->flags & MODEL_LIGHTALWAYS) {
            for (Corner& k : c) k.colour = argb(alpha, level, level, level);
        } else if (version >= 2 && stadium) {
            for (int k = 0; k < 3; ++k) {
                uint32_t ch[3];
                for (int i = 0; i < 3; ++i) ch[i] = stadiumshade(face[40 + 4 * k + i]);
                c[k].colour = argb(alpha, ch[0], ch[1], ch[2]);
            }
        } else {
            for (Corner& k : c) k.colour = argb(alpha, 255, 255, 255);
        }
        // A face wholly in front of the near plane (most) goes as it is; one with near corners is
        // reordered, each near corner swapped into the next front position, and clipped.
        const int nearcount = int(c[0].near) + int(c[1].near) + int(c[2].near);
        if (nearcount == 3) continue;
        alphastates();
        float qscale = 1.0f + 0.1f * float(decal);
        bool cull = mi->flags & MODEL_CULL;
        if (nearcount == 0) {
            if (cull && culled(c[0], c[1], c[2], false)) continue;
            emit(c[0], c[1], c[2], qscale, shadowpass);
            continue;
        }
        int swaps = 0, front = 0;
        Corner o[3] = {c[0], c[1], c[2]};
        for (int k = 0; k < 3; ++k)
            if (o[k].near) {
                if (k != front) {
                    std::swap(o[k], o[front]);
                    ++swaps;
                }
                ++front;
            }
        bool odd = swaps & 1;
        if (front == 1) {
            Corner pab = clipcorner(o[0], o[1], d, cx, cy), pac = clipcorner(o[0], o[2], d, cx, cy);
            if (cull && culled(o[1], o[2], pab, odd)) continue;   // the second half goes with the first
            if (!outside(bounds, o[1], o[2], pab)) emit(o[1], o[2], pab, qscale, shadowpass);
            if (cull && culled(pab, o[2], pac, odd)) continue;
            if (!outside(bounds, pab, o[2], pac)) emit(pab, o[2], pac, qscale, shadowpass);
        } else {
            Corner pac = clipcorner(o[0], o[2], d, cx, cy), pbc = clipcorner(o[1], o[2], d, cx, cy);
            if (cull && culled(pac, pbc, o[2], odd)) continue;
            if (!outside(bounds, pac, pbc, o[2])) emit(pac, pbc, o[2], qscale, shadowpass);
        }
    }
    if (stage) poptexturestage();
    setrenderstate(RS_DEPTHWRITE, saved[0]);
    setrenderstate(RS_DEPTHCOMPARE, saved[1]);
    setrenderstate(RS_ALPHAREF, saved[2]);
    setrenderstate(RS_ALPHATEST, saved[3]);
}

void flattenmodelshadow(ModelInstance* mi) {
    const ModelData& m = mi->model;
    uint32_t n = MD_u32(m, MD_VERTEXCOUNT);
    if (!mi->flatworld || !mi->flateye) return;
    const EnvLight* env = ENV_get();
    float k = env->lightword / 65536.0f, lc = env->lightcos / 65536.0f, ls = env->lightsin / 65536.0f;
    uint32_t points = MD_u32(m, MD_VERTICES);
    for (uint32_t i = 0; i < n; ++i) {
        float v[3], w[3];
        std::memcpy(v, m.base + points + 12 * i, 12);
        mapfloat(world, v, w);
        // Along the light onto the ground: a vertex higher up (the instance's own height included)
        // lands farther along the light direction.
        float e = k * w[2];
        float* s = mi->flatworld + 3 * i;
        s[0] = w[0] + lc * e;
        s[1] = w[1] + ls * e;
        s[2] = 0.0f;
        mapfloat(camera, s, mi->flateye + 3 * i);
    }
}

int projectmodelshadow(ModelInstance* mi) {
    uint32_t n = MD_u32(mi->model, MD_VERTEXCOUNT);
    if (!mi->flateye || !mi->shadow || !mi->nearflags) return 1;
    float d = currentview ? float(currentview->focal) : 1.0f;
    float cx = currentview ? currentview->width * 0.5f : 0.0f, cy = currentview ? currentview->height * 0.5f : 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const float* e = mi->flateye + 3 * i;
        float* s = mi->shadow + 3 * i;
        if (e[2] >= MODEL_NEAR) {
            s[0] = cx + d / e[2] * e[0];
            s[1] = cy + d / e[2] * e[1];
            mi->nearflags[i] = 0;
        } else {
            s[0] = e[0];
            s[1] = e[1];
            mi->nearflags[i] = 1;
        }
        s[2] = 1.0f / e[2];
    }
    return 1;
}

void drawmodelcallback(ObjRecord* object) {
    auto* mi = static_cast<ModelInstance*>(object->data);
    if (!mi || !mi->model.base) return;
    drawing = object;
    float p[3] = {object->pos[0] / 65536.0f, object->pos[1] / 65536.0f, object->pos[2] / 65536.0f};
    pushmatrix();
    matrixtofloat();
    getmatrix(camera);
    pushmatrix2();
    buildmodeltransform(mi, p[0], p[1], p[2]);
    matrix2tofloat();
    getmatrix2(lighting);
    projectmodel(mi);
    if ((mi->flags & (MODEL_LIGHTALWAYS | MODEL_LIGHTONCE)) && mi->facelight) {
        lightmodelfaces(mi->model.base + MD_u32(mi->model, MD_FACENORMALS), mi->facelight, MD_u32(mi->model, MD_FACECOUNT));
        mi->flags &= ~MODEL_LIGHTONCE;
    }
    uint32_t depthwrite = getrenderstate(RS_DEPTHWRITE), depthcompare = getrenderstate(RS_DEPTHCOMPARE);
    drawmodeltriangles(mi, 0, 0);
    if (isstadium(object)) {
        flushbuffers();
        setrenderstate(RS_DEPTHWRITE, 0);
        setrenderstate(RS_DEPTHCOMPARE, 1);
        drawmodeltriangles(mi, 0, 1);
        flushbuffers();
        setrenderstate(RS_DEPTHWRITE, depthwrite);
        setrenderstate(RS_DEPTHCOMPARE, depthcompare);
    }
    popmatrix2();
    popmatrix();
    if (mi->flags & MODEL_SHADOW) {
        // The model's own placement without the camera, for the vertices' world positions.
        pushidentityfloat();
        pushmatrix2();
        buildmodeltransform(mi, p[0], p[1], p[2]);
        getmatrix(world);
        popmatrix2();
        popmatrix();
        flattenmodelshadow(mi);
        projectmodelshadow(mi);
        drawmodeltriangles(mi, 1, 0);
    }
    drawing = nullptr;
}

void drawmodelflat(uint32_t* flags, const FlatShadowMesh& mesh, const float* projected) {
    uint32_t old = *flags;
    *flags |= 1;
    setrenderstate(RS_TEXTURE, 0xFFFFFFFF);
    setrenderstate(RS_COLOUROP, 0);
    const EnvLight* env = ENV_get();
    float q = 65536.0f / float(flatshadowdepth > 0 ? flatshadowdepth : 1);
    uint32_t colour = argb(env->lightlevel, env->ambient[0], env->ambient[1], env->ambient[2]);
    for (uint32_t t = 0; t < mesh.count; ++t) {
        const uint16_t* tri = mesh.triples + 3 * t;
        if (tri[0] >= mesh.vertices || tri[1] >= mesh.vertices || tri[2] >= mesh.vertices) continue;
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            float z = projected[3 * tri[k] + 2];
            inside = inside && z > 0.0f && z < 0.2f;
        }
        if (!inside) continue;
        begindraw(PRIM_TRIANGLE);
        if (!vertexptr) break;
        for (int k = 0; k < 3; ++k) {
            const float* v = projected + 3 * tri[k];
            vertexptr[k] = RenderVertex{v[0], v[1], q, colour, 0, 0, q};
        }
        commitdraw();
    }
    *flags = old;
}
